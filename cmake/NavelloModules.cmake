# Helpers that make adding a module, a test or an executable one call.

# Test code keeps line tables only: backtraces and failure reports still name files and lines,
# and an optimised test file compiles in about half the time full debug information takes (the
# variable-location tracking of -O2 -g). Product code keeps its full debug information.
set(NAVELLO_TEST_DEBUG_INFO "$<$<CONFIG:Debug,RelWithDebInfo>:-g1>")

# Adds every direct child folder of DIR that has a CMakeLists.txt.
function(navello_add_subdirectories dir)
  if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# navello_module(DEPENDS <targets...> [QML])
# One static library named after the current folder, from the folder's .cpp files (recursively);
# its headers are reached as "<Module>/<Header>.h" and, inside the module, as "<Header>.h".
# With QML, the folder's qml/*.qml files are compiled into the library as the QML module
# "Navello.<Module>" (files at qrc:/qt/qml/Navello/<Module>/<File>.qml; C++ types marked
# QML_ELEMENT are registered in it) and the module links Qt Quick. An engine that loads such files
# needs "qrc:/qt/qml" among its import paths (Qt 6.4 does not list it by default).
function(navello_module)
  cmake_parse_arguments(ARG "QML" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  get_filename_component(name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources})
  get_filename_component(parent "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  target_include_directories(${name} PUBLIC "${parent}" PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  if(ARG_QML)
    navello_add_qml(${name})
  endif()
endfunction()

# The QML half of a module. The static plugin that registers the module's types is linked
# back into the module (static libraries may depend on each other in a cycle), and Qt attaches
# the plugin's import object to it, so whatever links the module can load its QML files without
# importing the plugin by hand.
function(navello_add_qml name)
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
    "${CMAKE_CURRENT_SOURCE_DIR}/qml/*.qml")
  # Flattened beside the module's qmldir: a file is reached as qrc:/qt/qml/Navello/<Module>/<File>.qml.
  foreach(file IN LISTS qml_files)
    get_filename_component(alias "${file}" NAME)
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${alias}")
  endforeach()
  qt_add_qml_module(${name}
    URI "Navello.${name}"
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    QML_FILES ${qml_files}
    OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/qml/Navello/${name}")
  target_link_libraries(${name} PUBLIC Qt6::Gui Qt6::Qml Qt6::Quick ${name}plugin)
endfunction()

# navello_test(DEPENDS <targets...> [LABELS <labels...>])
# One GoogleTest executable named after the current folder, from its .cpp files; every test case
# becomes its own CTest entry.
function(navello_test)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS" ${ARGN})
  get_filename_component(name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE TestSupport ${ARG_DEPENDS})
  target_compile_options(${name} PRIVATE ${NAVELLO_TEST_DEBUG_INFO})
  set(properties "")
  if(ARG_LABELS)
    set(properties PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 ${properties})
endfunction()

# navello_test_program(<name> DEPENDS <targets...> DEFINITION <macro>)
# A second program the tests of the current folder start as a child process: its sources are the
# folder <name>/ (kept out of the test executable), and the tests find it through the compile
# definition <macro>, which holds its path.
function(navello_test_program program)
  cmake_parse_arguments(ARG "" "DEFINITION" "DEPENDS" ${ARGN})
  get_filename_component(test "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  get_target_property(test_sources ${test} SOURCES)
  list(FILTER test_sources EXCLUDE REGEX "/${program}/")
  set_property(TARGET ${test} PROPERTY SOURCES ${test_sources})
  file(GLOB program_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${program}/*.cpp")
  add_executable(${program} ${program_sources})
  target_link_libraries(${program} PRIVATE ${ARG_DEPENDS})
  target_compile_options(${program} PRIVATE ${NAVELLO_TEST_DEBUG_INFO})
  add_dependencies(${test} ${program})
  target_compile_definitions(${test} PRIVATE ${ARG_DEFINITION}="$<TARGET_FILE:${program}>")
endfunction()
