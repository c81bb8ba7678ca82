# Test registration.
#
# Everything runs from the linux build's CTest: native GoogleTest suites per
# test case, the Windows suites of the win64 build under wine64 (listed by
# that build in a file the linux build includes at test time), and the
# end-to-end suites.

include(CTest)
enable_testing()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Where the linux build's CTest finds the win64 build and keeps its wine prefixes.
set(HX_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Folder for the wine prefixes of a test run")
set(HX_WIN64_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win64 CACHE PATH "The win64 build whose programs the tests run")

set(HX_WINDOWS_TESTS_FILE ${CMAKE_BINARY_DIR}/hx_windows_tests.cmake)
if(WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL x86_64)
  file(WRITE ${HX_WINDOWS_TESTS_FILE} "# Windows test executables of this build, run under wine64.\n")
endif()

# hx_native_test(name SOURCES ... [LIBS ...]): a GoogleTest suite of the
# portable core, built and run on Linux only.
function(hx_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endfunction()

# hx_windows_test(name SOURCES ... [LIBS ...]): a GoogleTest suite of Windows
# code, built by both Windows builds and run from the win64 one under wine64.
function(hx_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL x86_64)
    file(APPEND ${HX_WINDOWS_TESTS_FILE}
      "add_test(win64.${name} ${CMAKE_SOURCE_DIR}/tests/wine/run-unit ${CMAKE_BINARY_DIR}/bin/${name}.exe)\n"
      "set_tests_properties(win64.${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 ENVIRONMENT HX_WINE_ROOT=\${HX_WINE_ROOT})\n")
  endif()
endfunction()
