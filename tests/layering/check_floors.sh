#!/bin/sh
# The floors of the engine library (tests/layering/floors.sh): no file
# includes a header from a floor above its own, and no folder below engine/
# touches another module's record in the Engine value, but for what the two
# allow-lists beside this script still name. The lists may only shrink: a
# new violation fails, and so does a listed one that is gone.
#
# Also: every name a header's "Operations:" list gives is declared in it.
#
# Usage: check_floors.sh REPO_ROOT [ALLOW_DIR]
set -eu
here=$(dirname "$0")
. "$here/floors.sh"
src="$1/src"
allow_dir="${2:-$here}"
status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# compare NAME FOUND ALLOWED: reports new and stale lines.
compare() {
  sort -u "$2" > "$tmp/found"
  grep -v '^#' "$3" | grep -v '^$' | sort -u > "$tmp/allowed" || true
  new=$(comm -23 "$tmp/found" "$tmp/allowed")
  gone=$(comm -13 "$tmp/found" "$tmp/allowed")
  if [ -n "$new" ]; then
    echo "$1: not allowed:"
    echo "$new" | sed 's/^/  /'
    status=1
  fi
  if [ -n "$gone" ]; then
    echo "$1: gone, remove from $(basename "$3"):"
    echo "$gone" | sed 's/^/  /'
    status=1
  fi
}

upward_includes "$src" > "$tmp/includes"
compare "upward include" "$tmp/includes" "$allow_dir/upward_includes.allow"
record_uses "$src" | sed 's/ [0-9]*$//' > "$tmp/records"
compare "cross-record use" "$tmp/records" "$allow_dir/record_uses.allow"

# Header operation lists: each camelCase or k-prefixed name of the list must
# appear in the header outside its comments.
for h in $(grep -rl '^// Operations:' "$src" --include=*.h); do
  names=$(awk '/^\/\/ Operations:/ {on = 1} on && !/^\/\// {exit} on && /^\/\/ *$/ {exit} on {print}' "$h" |
    grep -oE '\b(k[A-Z][A-Za-z0-9]*|[a-z][a-z0-9]*[A-Z][A-Za-z0-9]*)\b' | sort -u)
  code=$(grep -v '^ *//' "$h")
  for n in $names; do
    if ! printf '%s\n' "$code" | grep -qw "$n"; then
      echo "${h#$src/}: Operations names $n, which the header does not declare"
      status=1
    fi
  done
done

if [ "$status" -ne 0 ]; then
  echo "floors: the engine library's layering broke (see above)"
  exit 1
fi
echo "floors: no new upward include, cross-record use or stale operation list"
