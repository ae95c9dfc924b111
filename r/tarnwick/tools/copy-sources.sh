#!/bin/sh
# Copies the compiled sources of tarnwick into the package:
#
#   sh tools/copy-sources.sh PROJECT_ROOT DESTINATION
#
# DESTINATION (src/lib) receives, with the project's own layout, so that
# every relative #include holds: include/ (the module's header), src/module,
# src/patterns and src/simulate (the module), inference/include and
# inference/src (the inference library). Every C and C++ source and header
# under those directories is taken, whatever files they hold today.
set -e
root=$1
destination=$2
if [ -z "$root" ] || [ -z "$destination" ]; then
  echo "usage: sh tools/copy-sources.sh PROJECT_ROOT DESTINATION" >&2
  exit 2
fi
rm -rf "$destination"
for directory in include src/module src/patterns src/simulate inference/include inference/src; do
  if [ ! -d "$root/$directory" ]; then
    echo "copy-sources: $root/$directory is missing" >&2
    exit 1
  fi
  (cd "$root" && find "$directory" -type f \
    \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print) |
    while read -r file; do
      mkdir -p "$destination/$(dirname "$file")"
      cp "$root/$file" "$destination/$file"
    done
done
