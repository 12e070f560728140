# Compiler flags of the fuzzing build; included from the top level before any
# library is defined, so that the libraries get the same instrumentation.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "BUILD_FUZZERS needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] HAVE_LIBFUZZER_RUNTIME)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT HAVE_LIBFUZZER_RUNTIME)
  message(FATAL_ERROR "clang cannot link libFuzzer with ASan and UBSan; install clang's runtime (Debian: libclang-rt-14-dev)")
endif()

set(FUZZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=${FUZZ_SANITIZERS} -fno-sanitize-recover=all)
