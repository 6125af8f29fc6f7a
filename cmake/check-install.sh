#!/bin/sh
# Installs the build tree into a temporary prefix and starts the installed
# program through its bin/ link with a script that quits.
# Usage: check-install.sh <build folder>
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qdinstall.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in quadrel qdhelp; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program is missing"; exit 1; }
done
printf 'quit\n' > "$prefix/quit.scr"
cd "$prefix"
QD_MESSAGE_LOG="$prefix/messages.log" "$prefix/bin/quadrel" /b "$prefix/quit.scr"
if [ -s "$prefix/messages.log" ]; then
  echo "the installed program showed messages:"; cat "$prefix/messages.log"; exit 1
fi
echo "installed program started and quit"
