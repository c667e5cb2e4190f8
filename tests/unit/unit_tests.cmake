# The unit tests, GoogleTest's tables of the code itself, included by the
# tests' CMakeLists.txt where GoogleTest is there for the C library built
# on. Paths are from the tests' folder.
add_executable(longadd_tests unit/long_add_test.cpp unit/dialogue_test.cpp unit/no_allocation_test.cpp)
target_link_libraries(longadd_tests PRIVATE testkit longadd_key_wait GTest::gtest_main)
if(WIN32)
  target_sources(longadd_tests PRIVATE unit/key_event_windows_test.cpp unit/path_list_test.cpp unit/access_list_test.cpp
                                       unit/setup_folders_test.cpp
                                       unit/version_info_test.cpp unit/install_folder_test.cpp
                                       unit/registration_test.cpp unit/release_version_test.cpp
                                       unit/text_marks_test.cpp)
  target_link_libraries(longadd_tests PRIVATE installer_decisions)
  if(LONGADD_GNU_LIKE)
    target_link_options(longadd_tests PRIVATE -static)  # runs under wine with no DLL of the compiler's
  endif()
else()
  # glibc's cookie streams stand in for the console in the screen test.
  target_sources(longadd_tests PRIVATE unit/key_bytes_test.cpp unit/dialogue_screen_test.cpp)
  if(LONGADD_GNU_LIKE)
    # The linker's wrapping lets the allocation test see the C library's allocators too.
    target_compile_definitions(longadd_tests PRIVATE LONGADD_WRAPPED_MALLOC)
    target_link_options(longadd_tests PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
  endif()
endif()
# Every test has a time limit of a few times its usual run, so that a hang
# fails that test in minutes instead of holding ctest for its default 1,500 s.
# Each GoogleTest case runs in well under a second, under wine too. Under
# wine a case that crashes often exits 0, so there a case passes only when
# it says so itself. The tests that run in build/wine run there one at a
# time, as under wine the unit tests' temporary files are named alike in
# each process; the installer's, in prefixes of their own, run beside them.
function(longadd_discover_tests target)
  set(properties TIMEOUT 60 LABELS unit)  # ctest -L unit: these alone
  if(WIN32)
    list(APPEND properties PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\." RESOURCE_LOCK build_wine)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties} ${ARGN})
endfunction()
longadd_discover_tests(longadd_tests)
if(WIN32)
  # A case that page-faults must fail through those same properties.
  add_executable(crashing_case_test windows/crashing_case_test.cpp)
  target_link_libraries(crashing_case_test PRIVATE GTest::gtest_main)
  if(LONGADD_GNU_LIKE)
    target_link_options(crashing_case_test PRIVATE -static)
  endif()
  longadd_discover_tests(crashing_case_test WILL_FAIL TRUE)
endif()

# Against GMP as an independent reference, where it is found (testkit says when not).
if(TARGET testkit_reference)
  add_executable(longadd_reference_tests unit/add_long_property_test.cpp unit/fuzz_inputs_test.cpp)
  target_link_libraries(longadd_reference_tests PRIVATE testkit_reference GTest::gtest_main)
  target_compile_definitions(longadd_reference_tests PRIVATE LONGADD_FUZZ_DIR="${PROJECT_SOURCE_DIR}/fuzz")
  longadd_discover_tests(longadd_reference_tests)
endif()
