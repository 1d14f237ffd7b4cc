# Helpers shared by every folder's CMakeLists.

# Warnings as errors for the system's own code (not for third-party headers).
set(LUMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wno-unused-parameter -Werror)
# GCC 12 reports standard-library internals (std::regex, std::function,
# std::string's copies) as maybe-uninitialized, overlapping or overflowing
# once the optimiser or the sanitizers inline them: known false findings in
# the library's own code, so they stay warnings rather than failing a build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND LUMORA_WARNINGS -Wno-error=maybe-uninitialized -Wno-error=restrict
       -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=array-bounds
       -Wno-error=invalid-pch)
endif()

# Unity builds. Every target compiles its files in batches, one compiler
# run per batch: the system's own headers, and the templates they and the
# test framework instantiate, are then parsed and compiled once per batch
# rather than once per file, which is most of the build's cost
# (docs/ci-cost.md). A file's names at namespace scope, the
# anonymous namespace's included, therefore share one translation unit with
# the other files of its batch: give file-local helpers names of their own
# (or put them in a namespace named after the file). A file that cannot
# share its unit is left out with
#   set_source_files_properties(F.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# LUMORA_UNITY=OFF builds file by file (to find a missing include).
option(LUMORA_UNITY "Compile each target's files in batches (unity build)" ON)
set(LUMORA_UNITY_BATCH 32 CACHE STRING "Files per unity batch")
set(CMAKE_UNITY_BUILD ${LUMORA_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${LUMORA_UNITY_BATCH})
if(LUMORA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A test fixture in the anonymous namespace is the base of the tests GTest
  # declares outside it; GCC accepts that in a file's own code but reports it
  # once the file is included into a batch's unit, where it looks like a
  # header's. The fixture stays local to its unit either way.
  list(APPEND LUMORA_WARNINGS -Wno-subobject-linkage)
endif()

# Precompiled headers. Parsing the standard library (and GoogleTest in the
# tests) is a large share of every file's compile time, so it is done once
# per build: one header set for the system's code and one for the tests,
# each compiled by a small target of its own and reused by every component
# and every suite. A reused header needs the same macros as the file using
# it (hence -pthread everywhere); a mismatch that a library's own flags
# bring in is reported (-Winvalid-pch) but stays a warning, that file then
# compiling without the header. Only standard and test-framework headers go
# in, never the system's own: a file still has to include what it uses.
# On by default with GCC only: clang refuses a precompiled header outright
# when a file's macros differ from the header's (the suites' own
# definitions), where GCC compiles the file without it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(LUMORA_PCH "Precompile the standard library and GoogleTest headers" ${pch_default})
set(LUMORA_PCH_STD <algorithm> <atomic> <chrono> <cstddef> <cstdint> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>)

# A target made only to compile a header set that others reuse.
function(lumora_pch_target name)
  cmake_parse_arguments(P "" "" "HEADERS;OPTIONS;LIBS" ${ARGN})
  set(src ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Compiles the precompiled headers of ${name}.\n")
  endif()
  add_library(${name} STATIC ${src})
  target_compile_options(${name} PRIVATE ${P_OPTIONS})
  target_link_libraries(${name} PRIVATE ${P_LIBS} Threads::Threads)
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

if(LUMORA_PCH)
  lumora_pch_target(lumora_pch_std HEADERS ${LUMORA_PCH_STD} OPTIONS ${LUMORA_WARNINGS})
endif()

# Code of the system: its warnings and the shared precompiled headers.
function(lumora_code_target name)
  target_compile_options(${name} PRIVATE ${LUMORA_WARNINGS})
  if(LUMORA_PCH)
    target_precompile_headers(${name} REUSE_FROM lumora_pch_std)
  endif()
endfunction()

# lumora_component(NAME <target> DIRS <dirs...> DEPS <targets...>)
# One static library made of every .cpp below the given folders. Each
# platform area and each service area is its own component, so that a
# half-written area never stops the others from building; the layer
# libraries (lumora_platform, lumora_services) link their components.
function(lumora_component)
  cmake_parse_arguments(C "" "NAME" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS C_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${C_NAME} STATIC ${srcs})
    lumora_code_target(${C_NAME})
    target_include_directories(${C_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${C_NAME} PUBLIC ${C_DEPS} Threads::Threads)
  else()
    add_library(${C_NAME} INTERFACE)
    target_include_directories(${C_NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${C_NAME} INTERFACE ${C_DEPS} Threads::Threads)
  endif()
endfunction()

include(GoogleTest)
find_package(GTest REQUIRED)

# Tests (and their support library) build with these options and reuse the
# tests' precompiled headers.
set(LUMORA_TEST_OPTIONS ${LUMORA_WARNINGS} -Wno-old-style-cast)
# LUMORA_TESTS_CHECK_ONLY: for a build that runs no suite (the optimised
# one: the sanitizer builds run them), whose compiler is wanted only for its
# errors and warnings over the test files. The test executable is then left
# out of the default target (`all_tests` still builds it), and a target of
# its own, `lumora_tests_check`, takes its files through the compiler's front
# end only (cmake/front-end-only.sh): every error and front-end warning at
# about a third of the cost of compiling them.
option(LUMORA_TESTS_CHECK_ONLY "Check the test files with the compiler's front end only; build no test executable by default" OFF)
if(LUMORA_PCH)
  lumora_pch_target(lumora_pch_test HEADERS ${LUMORA_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>
    OPTIONS ${LUMORA_TEST_OPTIONS} LIBS GTest::gtest GTest::gmock)
endif()
function(lumora_test_code_target name)
  target_compile_options(${name} PRIVATE ${LUMORA_TEST_OPTIONS})
  if(LUMORA_PCH)
    target_precompile_headers(${name} REUSE_FROM lumora_pch_test)
  endif()
endfunction()

# lumora_test_suite(NAME <suite> LABELS <labels...> SOURCES <files...> DEPS <targets...>
#                   [DEFINITIONS <NAME=value...>] [NEEDS <targets...>] [TIMEOUT <seconds>])
# A suite is one ctest test, labelled; suites labelled "threading" are the
# ones the ThreadSanitizer build runs (under LUMORA_ONLY_THREADING no other
# suite exists). Every suite's files are compiled into one executable,
# `lumora_tests` (made by lumora_test_executable() once every folder has
# declared its suites), so that they share unity batches rather than each
# paying for the system's headers and GoogleTest's templates on its own; the
# suite's ctest test runs that executable on the tests of its own files only
# (`--lumora_sources`, read by the test main), in one process. DEPS are
# linked into the executable, DEFINITIONS compiled into it (one value per
# name across the suites), NEEDS built before it (a program a suite runs).
# TIMEOUT, for a suite that needs longer than the runs' default time-out.
function(lumora_test_suite)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;DEPS;DEFINITIONS;NEEDS" ${ARGN})
  if(LUMORA_ONLY_THREADING AND NOT "threading" IN_LIST T_LABELS)
    return()
  endif()
  set(files)
  foreach(s IN LISTS T_SOURCES)
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    set_property(GLOBAL APPEND PROPERTY LUMORA_TEST_SOURCES ${abs})
    list(APPEND files ${rel})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY LUMORA_TEST_DEPS ${T_DEPS})
  set_property(GLOBAL APPEND PROPERTY LUMORA_TEST_DEFINITIONS ${T_DEFINITIONS})
  set_property(GLOBAL APPEND PROPERTY LUMORA_TEST_TARGETS ${T_NEEDS})
  string(REPLACE ";" "," files "${files}")
  add_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:lumora_tests> --lumora_sources=${files})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  if(T_TIMEOUT)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  lumora_defer_sanitizer_test_environment()
endfunction()

# The one executable of every declared suite, and `all_tests`, which builds
# it and what the tests need: the programs in the global property
# LUMORA_TEST_TARGETS (the suites' NEEDS, and the targets that other
# folders' tests run, appended there).
function(lumora_test_executable)
  add_custom_target(all_tests)
  get_property(programs GLOBAL PROPERTY LUMORA_TEST_TARGETS)
  if(programs)
    list(REMOVE_DUPLICATES programs)
    add_dependencies(all_tests ${programs})
  endif()
  get_property(srcs GLOBAL PROPERTY LUMORA_TEST_SOURCES)
  if(NOT srcs)
    return()
  endif()
  get_property(deps GLOBAL PROPERTY LUMORA_TEST_DEPS)
  get_property(definitions GLOBAL PROPERTY LUMORA_TEST_DEFINITIONS)
  list(REMOVE_DUPLICATES srcs)
  list(REMOVE_DUPLICATES deps)
  list(REMOVE_DUPLICATES definitions)
  set(names)
  foreach(d IN LISTS definitions)
    string(REGEX REPLACE "=.*" "" n "${d}")
    if(n IN_LIST names)
      message(FATAL_ERROR "Test suites define ${n} with different values")
    endif()
    list(APPEND names ${n})
  endforeach()
  add_executable(lumora_tests ${srcs})
  lumora_test_code_target(lumora_tests)
  target_link_libraries(lumora_tests PRIVATE ${deps} lumora_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(lumora_tests PRIVATE ${definitions})
  add_dependencies(all_tests lumora_tests)
  if(LUMORA_TESTS_CHECK_ONLY)
    set_target_properties(lumora_tests PROPERTIES EXCLUDE_FROM_ALL ON)
    add_library(lumora_tests_check OBJECT ${srcs})
    lumora_test_code_target(lumora_tests_check)
    target_link_libraries(lumora_tests_check PRIVATE ${deps} lumora_test_support GTest::gtest GTest::gmock)
    target_compile_definitions(lumora_tests_check PRIVATE ${definitions})
    set_target_properties(lumora_tests_check PROPERTIES
      CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/front-end-only.sh)
  endif()
endfunction()

# lumora_sanitizer_test_environment([DIRECTORY]): gives every test of the
# folder (by default the calling one) the options of its build's sanitizers
# and their suppressions under tests/, as the test's ENVIRONMENT, so that a
# suite run by hand (`ctest --test-dir build/asan -R test_ui`) behaves as in
# CI. lumora_test_suite() arranges it for its folder, once, at the end of
# that folder's CMakeLists (so tests added there by hand get it too).
# ThreadSanitizer also needs the address-space randomisation off, which an
# environment cannot do: scripts/test.sh runs that build's ctest under
# `setarch -R`, and so must a person.
set(LUMORA_SANITIZER_TEST_ENV)
if(LUMORA_SANITIZE MATCHES "address")
  list(APPEND LUMORA_SANITIZER_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
       "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
endif()
if(LUMORA_SANITIZE MATCHES "undefined")
  list(APPEND LUMORA_SANITIZER_TEST_ENV "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(LUMORA_SANITIZE MATCHES "thread")
  list(APPEND LUMORA_SANITIZER_TEST_ENV
       "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
endif()
function(lumora_sanitizer_test_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests AND LUMORA_SANITIZER_TEST_ENV)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${LUMORA_SANITIZER_TEST_ENV})
  endif()
endfunction()
function(lumora_defer_sanitizer_test_environment)
  get_property(deferred DIRECTORY PROPERTY LUMORA_SANITIZER_ENV_DEFERRED)
  if(NOT deferred AND LUMORA_SANITIZER_TEST_ENV)
    set_property(DIRECTORY PROPERTY LUMORA_SANITIZER_ENV_DEFERRED TRUE)
    cmake_language(DEFER CALL lumora_sanitizer_test_environment)
  endif()
endfunction()
