#!/usr/bin/env bash
# The set-up's quick path: a stamp vouches for a check only while its terms and the files it read
# are as they were, and the packages are looked up in one query.
#   setup_stamps_test.sh SCRATCH_DIR
set -uo pipefail
source "$(dirname "$0")/setup_test_start.sh"
TV_STAMP_DIR="$scratch/stamps"

file="$scratch/library"
echo one >"$file"
tv_still_verified lib "pin-a" "$file" && fail "a check never made is taken as made"
tv_mark_verified lib "pin-a" "$file"
tv_still_verified lib "pin-a" "$file" || fail "an unchanged file is checked again"
tv_still_verified lib "pin-b" "$file" && fail "a stamp holds for another pin"
# The same size and modification time, other bytes: only the change time tells.
sleep 1.1
echo two >"$file.new" && touch -r "$file" "$file.new" && cat "$file.new" >"$file" && touch -r "$file.new" "$file"
tv_still_verified lib "pin-a" "$file" && fail "a file rewritten to the same size and time still counts as checked"
tv_mark_verified lib "pin-a" "$file"
rm "$file"
tv_still_verified lib "pin-a" "$file" && fail "a stamp holds for a file that is gone"

# dpkg-query as Debian's: known packages in any state, a failure status when a name is unknown.
dpkg-query() {
  echo "$@" >>"$scratch/queries"
  printf '%s\n' "present install ok installed" "removed deinstall ok config-files" "also install ok installed"
  return 1
}
missing="$(tv_missing_apt present removed unknown also)"
[ "$missing" = "removed
unknown" ] || fail "missing packages: \"$missing\""
[ "$(wc -l <"$scratch/queries")" -eq 1 ] || fail "the packages took $(wc -l <"$scratch/queries") queries"

[ "$failures" -eq 0 ] && echo "the set-up's stamps vouch for unchanged files alone, and one query finds the missing packages"
exit $((failures > 0))
