#!/bin/sh
# Runs a test under a locale made for the run with localedef, so that tests
# can check behaviour under a comma-decimal locale on machines that have none
# installed. Usage: run-in-locale.sh <input> <charset> <command...>
set -u
input=$1 charset=$2
shift 2
dir=$(mktemp -d "${TMPDIR:-/tmp}/qdlocale.XXXXXX") || exit 1
name="$input.$charset"
if ! localedef -i "$input" -f "$charset" "$dir/$name" >/dev/null 2>&1; then
  # localedef reports warnings with a non-zero status but still writes the locale.
  [ -d "$dir/$name" ] || { echo "localedef could not make $name" >&2; rm -rf "$dir"; exit 1; }
fi
LOCPATH="$dir" LC_ALL="$name" LANG="$name" QD_TEST_LOCALE="$name" "$@"
rc=$?
rm -rf "$dir"
exit $rc
