#!/usr/bin/env bash
# Runs the extension's tests (mocha): the grammar, the extension's logic with a stand-in for the editor,
# the adapter it starts against zsim, the package it makes, and the README's configurations for other
# editors. Their node modules come from the committed lockfile with `npm ci`, which scripts/test.sh runs.
# The tests that start the real adapter need ZJDWP_DAP and ZJDWP_ZSIM (set by the CTest test).
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/mocha ] || [ ! -d node_modules/vscode-textmate ]; then
    echo "the extension's tests need their node modules: run 'npm ci' in $(pwd) (scripts/test.sh does)"
    exit 77
fi
# --exit: a failed test must not leave the run waiting on a process it started.
exec node node_modules/mocha/bin/mocha.js --reporter list --timeout 120000 --slow 10000 --exit test/*.test.js
