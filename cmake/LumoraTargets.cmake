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
       -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=array-bounds)
endif()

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
    target_compile_options(${C_NAME} PRIVATE ${LUMORA_WARNINGS})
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

# lumora_test_suite(NAME <exe> LABELS <labels...> SOURCES <files...> DEPS <targets...>
#                   [DEFINITIONS <NAME=value...>])
# One GoogleTest executable; every test in it carries the labels. Suites
# labelled "threading" are the ones the ThreadSanitizer build runs.
function(lumora_test_suite)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;DEPS;DEFINITIONS" ${ARGN})
  if(LUMORA_ONLY_THREADING AND NOT "threading" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_compile_options(${T_NAME} PRIVATE ${LUMORA_WARNINGS} -Wno-old-style-cast)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} lumora_test_support GTest::gtest GTest::gmock)
  if(T_DEFINITIONS)
    target_compile_definitions(${T_NAME} PRIVATE ${T_DEFINITIONS})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
  # Labels are set by a script of our own that ctest reads after the
  # discovered tests: the discovery's own PROPERTIES cannot carry a list, so
  # a second label would be lost.
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
  file(WRITE ${labels_script}
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  set_property(GLOBAL APPEND PROPERTY LUMORA_TEST_TARGETS ${T_NAME})
endfunction()
