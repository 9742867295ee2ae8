# Helpers shared by the subsystem folders.
#
# Makes a target's moc step run again when its globbed source list changes. With Ninja,
# the moc step only watches the files it saw at its last run, so a new Q_OBJECT source
# added to the folder would otherwise never be processed in an existing build folder:
# when the list changes, the step's time stamp is removed so that it runs again.
function(velmor_autogen_watch target)
  get_target_property(sources ${target} SOURCES)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${sources}")
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# velmor_subsystem(<name> [DEPS <subsystems...>] [LIBS <libraries...>] [QT_LIBS <libraries...>])
#   Builds velmor_<name> from the folder's X*.cpp files (never linked to Qt) and
#   velmor_<name>_qt from its T*.cpp files (Qt side). New classes are picked up
#   without editing any CMake file.
function(velmor_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;QT_LIBS" ${ARGN})
  file(GLOB x_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/X*.cpp)
  file(GLOB t_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/T*.cpp)
  file(GLOB x_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/X*.h)
  file(GLOB t_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/T*.h)
  # The stand-ins of VELMOR_STAND_INS build into their own library, not the folder's.
  foreach(stand_in IN LISTS VELMOR_STAND_INS)
    list(REMOVE_ITEM t_headers ${CMAKE_SOURCE_DIR}/${stand_in})
  endforeach()

  set(x_deps "")
  set(t_deps "")
  foreach(dep IN LISTS ARG_DEPS)
    list(APPEND x_deps velmor_${dep})
    if(TARGET velmor_${dep}_qt)
      list(APPEND t_deps velmor_${dep}_qt)
    endif()
  endforeach()

  if(x_sources)
    add_library(velmor_${name} STATIC ${x_sources} ${x_headers})
    target_include_directories(velmor_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(velmor_${name} PUBLIC ${x_deps} ${ARG_LIBS})
    target_compile_options(velmor_${name} PRIVATE ${VELMOR_WARNINGS})
  else()
    # A folder whose first class is still to come, or one with headers only.
    add_library(velmor_${name} INTERFACE)
    target_include_directories(velmor_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(velmor_${name} INTERFACE ${x_deps} ${ARG_LIBS})
  endif()

  if(t_sources)
    add_library(velmor_${name}_qt STATIC ${t_sources} ${t_headers})
    set_target_properties(velmor_${name}_qt PROPERTIES AUTOMOC ON)
    velmor_autogen_watch(velmor_${name}_qt)
    target_link_libraries(velmor_${name}_qt PUBLIC velmor_${name} ${t_deps} ${ARG_QT_LIBS}
      Qt6::Core Qt6::Gui Qt6::Widgets)
    target_compile_options(velmor_${name}_qt PRIVATE ${VELMOR_WARNINGS})
  else()
    add_library(velmor_${name}_qt INTERFACE)
    target_link_libraries(velmor_${name}_qt INTERFACE velmor_${name} ${t_deps})
  endif()
endfunction()

# velmor_test(<folder> LIBS <libraries...> [FIXTURE <CTest fixture>])
#   One GoogleTest program per source folder, from tests/<folder>/*.cpp, registered
#   with CTest. Qt-side tests run on the offscreen platform (the test main sees to
#   it). With FIXTURE, its tests run after that fixture's setup (test_certificates).
function(velmor_test folder)
  cmake_parse_arguments(ARG "" "FIXTURE" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${folder})
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${VELMOR_RUNTIME_DIR})
  velmor_autogen_watch(${target})
  set(fixtures "")
  if(ARG_FIXTURE)
    set(fixtures FIXTURES_REQUIRED ${ARG_FIXTURE})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmor_test_main)
  target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    VELMOR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    VELMOR_BIN_DIR="${VELMOR_RUNTIME_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    # One value only: the discovery script splits every list. The offscreen platform
    # comes from the test main, which sets it unless the environment names another.
    PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    ${fixtures})
endfunction()
