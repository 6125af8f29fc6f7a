#!/bin/sh
# Fails when an ELF file below the given folders has an empty or relative
# entry in its run path: the loader would then search the working folder.
set -u
status=0
checked=0
for dir in "$@"; do
  for file in $(find "$dir" -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.so*' -o -name '*.dll' -o -name '*.tx' \) -print); do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -n "$paths" ] || continue
    # An empty entry shows as a leading, trailing or doubled colon.
    case ":$paths:" in
      *::*) echo "$file: empty run path entry in '$paths'"; status=1; continue ;;
    esac
    old_ifs=$IFS; IFS=:
    for entry in $paths; do
      case "$entry" in
        /*|'$ORIGIN'|'$ORIGIN'/*) ;;
        *) echo "$file: relative run path entry '$entry'"; status=1 ;;
      esac
    done
    IFS=$old_ifs
  done
done
echo "$checked ELF files checked"
[ "$checked" -gt 0 ] || { echo "no ELF files found"; exit 1; }
exit $status
