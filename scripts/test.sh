#!/usr/bin/env bash
# Set-up as scripts/setup.sh, warnings failing the build, then every test;
# then everything built with clang in build-clang/, warnings failing it too;
# then every test again in build-asan/, under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any fault they find fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
ZYMLAN_WERROR=ON scripts/setup.sh
(cd build && ctest --output-on-failure -j"$(nproc)")

cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYMLAN_WERROR=ON >/dev/null
cmake --build build-clang -j"$(nproc)"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYMLAN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)"
