#!/bin/sh
# Runs one test program offscreen with a fresh HOME and configuration folder,
# removed again afterwards. QtTest's own watchdog is set beyond ctest's limit, so
# a slow but passing function on a loaded machine is never cut off halfway.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qdtest.XXXXXX") || exit 1
mkdir -p "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"
HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" \
  QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-3600000} "$@"
rc=$?
rm -rf "$tmp"
exit $rc
