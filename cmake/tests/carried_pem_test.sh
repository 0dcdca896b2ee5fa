#!/usr/bin/env bash
# The configure step takes a carried certificate set with its pinned digest and refuses it, naming the
# file and both digests, once a certificate in it is altered, added or the file is gone.
#   carried_pem_test.sh PEM SHA256 WORK_DIR
set -uo pipefail
pem="$(realpath "$1")" sha256=$2 work=$3
fixture="$(cd "$(dirname "$0")" && pwd)/carried_pem"
rm -rf "$work" && mkdir -p "$work"
failures=0

# Configures the fixture project on one file; its output is left in $work/out.
check() {
  rm -rf "$work/build"
  cmake -S "$fixture" -B "$work/build" -DPEM="$1" -DSHA256="$sha256" >"$work/out" 2>&1
}

expect_accepted() {
  if ! check "$1" || ! grep -q "carried [1-9][0-9]* certificates" "$work/out"; then
    echo "FAIL: $2 was refused:" >&2; cat "$work/out" >&2; failures=$((failures + 1))
  fi
}

expect_refused() {
  local file=$1 what=$2; shift 2
  if check "$file"; then
    echo "FAIL: $what was accepted" >&2; failures=$((failures + 1)); return
  fi
  local text
  for text in "$@"; do
    # CMake wraps long messages; compare with the line breaks and indents taken out.
    if ! tr -d '\n' <"$work/out" | tr -s ' ' | grep -qF "$text"; then
      echo "FAIL: refusing $what does not say \"$text\":" >&2; cat "$work/out" >&2; failures=$((failures + 1))
    fi
  done
}

expect_accepted "$pem" "the carried file"

# One base64 character of the first certificate's body changed.
sed '2s/^\(.\)\(.\)/\2\1/' "$pem" >"$work/altered.pem"
cmp -s "$pem" "$work/altered.pem" && { echo "FAIL: the altered copy equals the carried file" >&2; exit 1; }
actual="$(sha256sum "$work/altered.pem" | cut -d' ' -f1)"
expect_refused "$work/altered.pem" "an altered certificate" \
  "the carried certificate set $work/altered.pem has SHA-256 $actual, but this build pins $sha256"

{ cat "$pem"; sed -n '1,/-----END CERTIFICATE-----/p' "$pem"; } >"$work/added.pem"
expect_refused "$work/added.pem" "an added certificate" "$work/added.pem has SHA-256" "pins $sha256"

expect_refused "$work/gone.pem" "a missing file" "the carried certificate set $work/gone.pem is missing"

[ "$failures" -eq 0 ] && echo "carried set $(basename "$pem"): accepted as carried, refused when changed"
exit $((failures > 0))
