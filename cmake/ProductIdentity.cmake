# The product's identity, written into the bundle's Info.plist. Each value can be set at
# configure time (-DNAVELLO_BUNDLE_IDENTIFIER_BASE=...).
set(NAVELLO_DEFAULT_BUNDLE_IDENTIFIER_BASE "com.orvanta.navello"
    CACHE STRING "Reverse-DNS identifier compiled in as the fallback base and OS-log subsystem")
set(NAVELLO_BUNDLE_IDENTIFIER_BASE "${NAVELLO_DEFAULT_BUNDLE_IDENTIFIER_BASE}" CACHE STRING "BUNDLE_IDENTIFIER_BASE")
set(NAVELLO_HOST_APP_NAME "ferrowinNavello" CACHE STRING "HOST_APP_NAME, also the bundle's folder name")
set(NAVELLO_HOST_APP_OUTSIDE_NAME "ferrowinNavello" CACHE STRING "HOST_APP_OUTSIDE_NAME")
set(NAVELLO_EXTENSION_SERVICE_NAME "FerrowinNavelloService" CACHE STRING "EXTENSION_SERVICE_NAME")
set(NAVELLO_EXTENSION_NAME "FerrowinNavelloExtension" CACHE STRING "EXTENSION_NAME")
set(NAVELLO_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "APP_VERSION")
set(NAVELLO_BUNDLE_VERSION "1" CACHE STRING "CFBundleVersion")
# The sign-in configuration; a key left empty is left out of the Info.plist, and without the
# protocol and the domain the product has no sign-in endpoint.
set(NAVELLO_LOGIN_PROTOCOL "" CACHE STRING "EXTENSION_LOGIN_PROTOCOL")
set(NAVELLO_LOGIN_DOMAIN "" CACHE STRING "EXTENSION_LOGIN_DOMAIN")
set(NAVELLO_LOGIN_TYPE "" CACHE STRING "EXTENSION_LOGIN_TYPE")
set(NAVELLO_LOGIN_KEYS "")
foreach(key PROTOCOL DOMAIN TYPE)
  if(NOT NAVELLO_LOGIN_${key} STREQUAL "")
    string(APPEND NAVELLO_LOGIN_KEYS "\t<key>EXTENSION_LOGIN_${key}</key>\n\t<string>${NAVELLO_LOGIN_${key}}</string>\n")
  endif()
endforeach()
# The base64 minisign public key that signs updates; left empty, it is left out of the
# Info.plist and the updater installs nothing.
set(NAVELLO_UPDATE_PUBLIC_KEY "" CACHE STRING "UPDATE_PUBLIC_KEY")
set(NAVELLO_UPDATE_KEYS "")
if(NOT NAVELLO_UPDATE_PUBLIC_KEY STREQUAL "")
  set(NAVELLO_UPDATE_KEYS "\t<key>UPDATE_PUBLIC_KEY</key>\n\t<string>${NAVELLO_UPDATE_PUBLIC_KEY}</string>\n")
endif()

# The bundle, laid out as on macOS.
set(NAVELLO_BUNDLE_DIR "${CMAKE_BINARY_DIR}/${NAVELLO_HOST_APP_NAME}.app")
set(NAVELLO_BUNDLE_CONTENTS "${NAVELLO_BUNDLE_DIR}/Contents")
foreach(folder MacOS Resources Applications)
  file(MAKE_DIRECTORY "${NAVELLO_BUNDLE_CONTENTS}/${folder}")
endforeach()
# The agent executable sits in Contents/Resources under the name the agent service looks for:
# "language-server-macos-" + "x64" on a machine whose name holds "_64", else the machine name.
# App/CMakeLists.txt puts it there.
set(NAVELLO_AGENT_PATH "" CACHE FILEPATH "An agent executable to put into the bundle instead of the stand-in agent")
# A refused value leaves the cache, or every later configure (a plain `scripts/run.sh` too) would
# stop on it again until someone knew to give -DNAVELLO_AGENT_PATH= .
if(NAVELLO_AGENT_PATH AND (NOT EXISTS "${NAVELLO_AGENT_PATH}" OR IS_DIRECTORY "${NAVELLO_AGENT_PATH}"))
  set(refused_agent_path "${NAVELLO_AGENT_PATH}")
  unset(NAVELLO_AGENT_PATH CACHE)
  message(FATAL_ERROR "NAVELLO_AGENT_PATH names no file: ${refused_agent_path}\n"
    "The value is not kept: a configure without -DNAVELLO_AGENT_PATH puts the stand-in agent into "
    "the bundle; -DNAVELLO_AGENT_PATH=<an existing executable> puts that one.")
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "_64")
  set(NAVELLO_AGENT_ARCHITECTURE "x64")
else()
  set(NAVELLO_AGENT_ARCHITECTURE "${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(NAVELLO_BUNDLED_AGENT "${NAVELLO_BUNDLE_CONTENTS}/Resources/language-server-macos-${NAVELLO_AGENT_ARCHITECTURE}")

configure_file("${CMAKE_CURRENT_LIST_DIR}/../App/Info.plist.in" "${NAVELLO_BUNDLE_CONTENTS}/Info.plist" @ONLY)

# The target "Bundle" builds the bundle and what it needs, nothing else (scripts/run.sh); every
# program placed in it joins, with the resources it depends on.
add_custom_target(Bundle)

# Puts an executable target into the bundle: MacOS/ by default, or the named folder of Contents.
function(navello_place_in_bundle target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER MacOS)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${NAVELLO_BUNDLE_CONTENTS}/${ARG_FOLDER}")
  add_dependencies(Bundle ${target})
endfunction()
