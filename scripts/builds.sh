# scripts/builds.sh: the builds CI and the stress run make, in one place.
# Sourced (not run) by scripts/test.sh and scripts/stress.sh; each function
# configures (once) and builds one folder with scripts/build.sh.
#
# The AddressSanitizer build is compiled by clang: at -O0 with the
# sanitizers' instrumentation, clang compiles the test files in about a
# third of GCC's time (GCC spends two thirds of such a compile in its code
# generator), and the suites and walks find the same faults. GCC's warnings
# are still held over every target by the optimised build, where -O2 shows
# more of them than -O0 would; clang's own warnings fail the sanitizer
# build as GCC's fail that one.

# build_asan: every suite and the runner under AddressSanitizer and
# UndefinedBehaviorSanitizer, line tables only (-g1: enough for symbolised
# reports), without optimisation (the tests spend their time waiting on
# peers and processes rather than in the code); and the libFuzzer targets,
# which link the same libraries (fuzz/CMakeLists.txt: the code they read
# carries the fuzzer's coverage feedback), so that fuzzing needs no build of
# its own.
build_asan() {
  LUMORA_BUILD_TARGET="all_tests fuzz_targets" bash "$top/scripts/build.sh" build/asan -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0" -DLUMORA_SANITIZE=address,undefined -DLUMORA_BUILD_BENCH=OFF \
    -DLUMORA_BUILD_FUZZ=ON
}

# build_tsan: the suites labelled threading under ThreadSanitizer (at -O1:
# at -O0 the suites themselves take three times as long).
build_tsan() {
  LUMORA_BUILD_TARGET=all_tests bash "$top/scripts/build.sh" build/tsan -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DLUMORA_SANITIZE=thread -DLUMORA_ONLY_THREADING=ON -DLUMORA_BUILD_BENCH=OFF
}

# build_release: every target optimised (benchmarks included), GCC's -O2
# warnings the reason; without debug information, which changes no warning.
# This build runs no suite (the sanitizer builds do): the test files go
# through GCC's front end only, for its errors and warnings, where compiling
# them at -O2 was over half this build's cost (LUMORA_TESTS_CHECK_ONLY).
build_release() {
  bash "$top/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DLUMORA_TESTS_CHECK_ONLY=ON
}
