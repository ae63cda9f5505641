#!/usr/bin/env bash
# Checks that no source folder includes from a folder above it (see docs/architecture.md).
# Layers, top to bottom:
#   plugin  >  gui, app  >  processor  >  dsp  >  hrir, layouts  >  grid
# A file includes from its own folder and from lower layers; two folders on one layer do not
# include each other. Prints every include that breaks the order and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(plugin gui app processor dsp hrir layouts grid)

layer()
{
    case "$1" in
        plugin) echo 6 ;;
        gui | app) echo 5 ;;
        processor) echo 4 ;;
        dsp) echo 3 ;;
        hrir | layouts) echo 2 ;;
        grid) echo 1 ;;
        *) echo 0 ;;
    esac
}

broken=0
while IFS= read -r match; do
    file=${match%%:*}
    rest=${match#*:}
    line=${rest%%:*}
    text=${rest#*:}
    included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    from=${file%%/*}
    to=${included%%/*}
    # Includes without a folder name the generated headers or the folder's own files.
    [ "$to" = "$included" ] && continue
    [ "$to" = "$from" ] && continue
    if [ "$to" = ".." ] || [ "$(layer "$to")" -ge "$(layer "$from")" ]; then
        echo "$file:$line: $from includes $included from a layer that is not below it"
        broken=1
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}")

exit "$broken"
