# The Windows test build, run under wine: the logic's suites whole, and the console's tests that
# need no pseudo-terminal, libvterm, tmux, fork or POSIX paths; tests/windows/ checks the Windows
# host itself.

# GoogleTest from Debian's source package, built with the cross compiler.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE -w)
  endif()
endforeach()

add_library(test_support STATIC ${PROJECT_SOURCE_DIR}/harness/temp_dir.cpp)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(test_support PUBLIC -include ${CMAKE_CURRENT_SOURCE_DIR}/windows/posix_compat.h)
target_link_libraries(test_support PUBLIC console console_testing gtest)

# Tests that check how the POSIX host behaves (its paths, its shell, its terminal, its locale).
set(POSIX_HOST_TESTS
  console/dos_path_test.cpp console/files_test.cpp console/key_reader_test.cpp console/renderer_test.cpp
  console/system_test.cpp console/colour_depth_test.cpp console/host_text_test.cpp console/write_all_test.cpp)

# Single cases that pin the POSIX host's own forms skip themselves: tests/support/host_only.h.
target_compile_definitions(test_support PUBLIC PENNET_WINDOWS_TEST_BUILD)

# One test program per folder, as on POSIX; each runs as one test under wine.
function(pennet_windows_suite name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  foreach(excluded IN LISTS POSIX_HOST_TESTS)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE test_support ${ARGN} gtest_main)
  add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
  set_tests_properties(${name}_tests PROPERTIES TIMEOUT 300)
endfunction()

pennet_windows_suite(console)
pennet_windows_suite(finisher finisher)
pennet_windows_suite(launcher launcher)
pennet_windows_suite(speller speller)
pennet_windows_suite(windows)
pennet_windows_suite(wrapper editor_wrapper)

add_executable(argv_dump windows/helpers/argv_dump.cpp)
target_link_libraries(argv_dump PRIVATE console)
add_dependencies(windows_tests argv_dump)
target_link_libraries(windows_tests PRIVATE finisher launcher)
target_compile_definitions(windows_tests PRIVATE ARGV_DUMP_BINARY="$<TARGET_FILE:argv_dump>")
