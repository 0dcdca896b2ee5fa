# Sourced by the tests that run a command in a private mount namespace (one only that process sees,
# so that mounts there change nothing for the rest of the machine).

# Makes the work folder afresh, removed again when the test ends; a machine that allows no private
# mount namespace skips the test (CTest's skip code 77).
tv_private_mounts_or_skip() {
  local work=$1
  rm -rf "$work" && mkdir -p "$work"
  trap "rm -rf $(printf %q "$work")" EXIT
  if ! unshare --mount --map-root-user true 2>/dev/null; then
    echo "SKIP: this machine allows no private mount namespace"
    exit 77
  fi
}
