#!/usr/bin/env bash
# A copy of veldric-cli answers the status query with DuckDB from lib/ beside its own folder, wherever
# the copy is, and without that folder it says it cannot load DuckDB (so the library is not taken from
# where the build or the set-up put it).
#   moved_cli_test.sh VELDRIC_CLI DUCKDB_LIBRARY SCRATCH_DIR
set -uo pipefail
cli="$1" library="$2" scratch="$3"
rm -rf "$scratch" && mkdir -p "$scratch/moved/app" "$scratch/moved/lib" "$scratch/alone/app"
trap 'rm -rf "$scratch"' EXIT
cp "$cli" "$scratch/moved/app/" && cp "$cli" "$scratch/alone/app/"
# A link where it can be (the library is 70 MB), a copy where it cannot.
ln "$library" "$scratch/moved/lib/libduckdb.so" 2>/dev/null || cp "$library" "$scratch/moved/lib/"

query() {
  env -i HOME="$scratch" PATH=/usr/bin:/bin "$scratch/$1/app/veldric-cli" --data-root "$scratch/$1/data" \
    analytics_form_box_stats '{"definitionId":"@varirev/economic-intent@1.0.0"}' 2>&1
}

failures=0
answer="$(query moved)" && [[ "$answer" == *'"countByStatus":{"active":2,"completed":1}'* ]] || {
  echo "FAIL: the moved copy did not answer the status query: $answer" >&2
  failures=$((failures + 1))
}
answer="$(query alone)"
[ $? -ne 0 ] && [[ "$answer" == *"could not load the DuckDB library: $scratch/alone/lib/libduckdb.so"* ]] || {
  echo "FAIL: the copy without lib/ answered: $answer" >&2
  failures=$((failures + 1))
}
[ "$failures" -eq 0 ] && echo "a moved veldric-cli finds DuckDB beside it"
exit $((failures > 0))
