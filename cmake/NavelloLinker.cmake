# Links with lld where it is installed (scripts/setup.sh installs it): every test is its own
# executable carrying the debug information of the modules it links, and GNU ld takes two to three
# times lld's processor time on such a link.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld NAVELLO_HAVE_LLD)
if(NAVELLO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
