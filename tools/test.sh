#!/usr/bin/env bash
# Builds Quendrel and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cd build
# Each test runs once: one that fails on a busy machine has found a fault, in the program or in
# its wait, and a second run would hide it.
ctest --output-on-failure --parallel "$(nproc)" "$@"
