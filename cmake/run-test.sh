#!/bin/sh
# Runs one test program offscreen with a fresh HOME and configuration folder,
# removed again afterwards.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qdtest.XXXXXX") || exit 1
mkdir -p "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"
HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" \
  QT_QPA_PLATFORM=offscreen "$@"
rc=$?
rm -rf "$tmp"
exit $rc
