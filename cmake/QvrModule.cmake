# qvr_module(NAME <lib> [DIR <dir>] [DEPS <libs...>])
#
# Builds every *.cpp of the current source directory (or DIR) that is not a test
# (*_test.cpp) or a program entry (main.cpp) into the static library <lib>, and every
# *_test.cpp into one GoogleTest executable <lib>_tests registered with CTest, linked with
# the test kit (testkit/) and TEST_DEPS.
# Adding a source file needs no edit here; re-running cmake picks it up.
#
# The Windows build: the files named after POSIX_ONLY (POSIX implementations and tests that
# need a pseudo-terminal, fork or dlopen) are left out, and every *.cpp of the subdirectory
# win32/ is added (the Win32 implementations behind the same headers).
function(qvr_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS;TEST_DEPS;POSIX_ONLY" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB all_sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  if(WIN32)
    foreach(posix_file IN LISTS M_POSIX_ONLY)
      list(REMOVE_ITEM all_sources ${M_DIR}/${posix_file})
    endforeach()
    file(GLOB win32_sources CONFIGURE_DEPENDS ${M_DIR}/win32/*.cpp)
    list(APPEND all_sources ${win32_sources})
  endif()
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    get_filename_component(fname ${src} NAME)
    if(fname MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(NOT fname STREQUAL "main.cpp")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  if(lib_sources)
    add_library(${M_NAME} STATIC ${lib_sources})
    target_include_directories(${M_NAME} PUBLIC ${QVR_SOURCE_ROOT})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${QVR_SOURCE_ROOT})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()
  if(test_sources)
    add_executable(${M_NAME}_tests ${test_sources})
    target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_TEST_DEPS} qvr_testkit
                          GTest::gtest_main GTest::gmock)
    target_compile_definitions(${M_NAME}_tests PRIVATE
      QVR_SOURCE_DIR="${QVR_SOURCE_ROOT}" QVR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${M_NAME}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# qvr_program(NAME <exe> OUTPUT <file name> DEPS <libs...>): a thin executable from main.cpp.
function(qvr_program)
  cmake_parse_arguments(P "" "NAME;OUTPUT" "DEPS" ${ARGN})
  add_executable(${P_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${P_NAME} PRIVATE ${P_DEPS})
  if(P_OUTPUT)
    set_target_properties(${P_NAME} PROPERTIES OUTPUT_NAME ${P_OUTPUT})
  endif()
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
