#!/usr/bin/env bash
# Builds Quendrel and runs every test: the page scripts' tests in Node, then the program's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# The pages' own scripts, with the libraries they inline, in Node (three minutes on two cores). They run
# first, so that CTest's summary is the last one printed; a failure here fails the run after CTest
# has run too. One file per core at a time: Node's own default leaves one core out, which on two
# cores runs the files one after another.
node_status=0
node --test --test-concurrency="$(nproc)" tests/js/*.test.js || node_status=$?
cd build
# Each test runs once: one that fails on a busy machine has found a fault, in the program or in
# its wait, and a second run would hide it.
ctest --output-on-failure --parallel "$(nproc)" "$@"
if [ "$node_status" -ne 0 ]; then
    echo "The page scripts' Node tests failed (node --test tests/js/*.test.js, above)." >&2
    exit "$node_status"
fi
