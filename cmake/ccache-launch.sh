#!/bin/sh
# Compiler launcher: runs the compiler through ccache, with the cache in the
# build tree unless CCACHE_DIR names one, so that a build needs no writable
# home folder. Usage: ccache-launch.sh <ccache> <default cache folder> <compiler> <arguments...>
ccache=$1
CCACHE_DIR=${CCACHE_DIR:-$2}
export CCACHE_DIR
shift 2
exec "$ccache" "$@"
