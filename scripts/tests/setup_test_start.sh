# Sourced first by each test of the set-up, given its scratch folder as $1: the scratch folder made
# empty, the set-up sourced from this checkout, and `fail`, which says and counts what went wrong.
# Named scratch, not work: stand-ins that a test puts in place run inside the steps, and would see
# a step's own "work".
scratch="$1"
rm -rf "$scratch" && mkdir -p "$scratch"
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
source scripts/setup.sh
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
