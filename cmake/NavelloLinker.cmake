# Links with lld where it is installed (scripts/setup.sh installs it): every test is its own
# executable carrying the debug information of the modules it links, and GNU ld spends most of a
# link on that.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld NAVELLO_HAVE_LLD)
if(NAVELLO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
