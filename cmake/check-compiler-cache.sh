#!/bin/sh
# Compiles a small file through the build's compiler launcher with a home
# folder that cannot be written: the compile must work, its cache entry must
# land in the build's own cache folder, and a CCACHE_DIR that is set must be
# used instead. Usage: check-compiler-cache.sh <build's cache folder> <compiler> [launcher...]
set -u
default=$1 compiler=$2
shift 2
if [ $# -eq 0 ]; then
  echo "no compiler launcher (ccache is not installed): nothing to check"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qdcache.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
entries() { find "$1" -type f 2>/dev/null | wc -l; }
# A source of its own each run, so that the compile is a miss and ccache stores it.
probe() { printf 'int qd_probe_%s() { return 0; }\n' "$1" > "$tmp/$1.cpp"; }
compile() {
  env -u CCACHE_DIR -u XDG_CACHE_HOME -u XDG_CONFIG_HOME HOME=/proc/qd-no-home "$@" \
    "$compiler" -c "$tmp/$name.cpp" -o "$tmp/$name.o" || { echo "compile failed: $*"; exit 1; }
}
status=0

name=default_$$; probe "$name"
before=$(entries "$default")
compile "$@"
[ "$(entries "$default")" -gt "$before" ] || { echo "no cache entry added to $default"; status=1; }

name=own_$$; probe "$name"
before=$(entries "$default")
compile env CCACHE_DIR="$tmp/own" "$@"
[ "$(entries "$tmp/own")" -gt 0 ] || { echo "the cache CCACHE_DIR names ($tmp/own) was not used"; status=1; }
[ "$(entries "$default")" -eq "$before" ] || { echo "$default was used although CCACHE_DIR names another cache"; status=1; }

[ $status -eq 0 ] && echo "compiles with an unwritable home: cache in $default, or in CCACHE_DIR when set"
exit $status
