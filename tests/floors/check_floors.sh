#!/usr/bin/env bash
# The code's floors: every #include in the game and its tools points to its own floor or one
# below, never up. Usage: check_floors.sh [SOURCE_ROOT]. Names each include that runs up, one a
# line, and exits 1 if there is any.
set -euo pipefail

# The floors, from the ground up; folders on one line share a floor.
FLOORS=(
  "platform"
  "songs settings records"
  "charting"
  "scenes"
  "app tools"
)

root=${1:-$(dirname "$0")/../..}
cd "$root"

declare -A floor_of
for i in "${!FLOORS[@]}"; do
  for folder in ${FLOORS[$i]}; do floor_of[$folder]=$i; done
done

status=0
for folder in "${!floor_of[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    top=${target%%/*}
    [ "$top" != "$target" ] || continue          # a file of the same folder: "name.h"
    [ -n "${floor_of[$top]:-}" ] || continue     # not one of the floors' folders
    if (( floor_of[$top] > floor_of[$folder] )); then
      echo "$file:$line: includes $target, but $top/ is a floor above $folder/"
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" || true)
done
exit $status
