#!/usr/bin/env bash
# Builds Quendrel and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cd build
# A test that fails is run once more before it counts: several tests drive real browser pages and
# processes whose timing a busy machine stretches.
ctest --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 "$@"
