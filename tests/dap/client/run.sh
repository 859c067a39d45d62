#!/usr/bin/env bash
# Runs the DAP client tests (mocha) in this folder. Their node modules come from the committed lockfile
# with `npm ci`, which scripts/test.sh runs before the builds.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/@vscode/debugadapter-testsupport ] || [ ! -d node_modules/mocha ]; then
    echo "the DAP client tests need their node modules: run 'npm ci' in $(pwd) (scripts/test.sh does)"
    exit 77
fi
# --exit: a failed test must not leave the run waiting on a process it started.
# ZJDWP_DAP_CLIENT_SKIP: a pattern of the tests' full titles that this run leaves out.
skip=()
if [ -n "${ZJDWP_DAP_CLIENT_SKIP:-}" ]; then
    skip=(--grep "$ZJDWP_DAP_CLIENT_SKIP" --invert)
fi
exec node node_modules/mocha/bin/mocha.js --reporter list --timeout 120000 --slow 10000 --exit "${skip[@]}" test/*.test.js
