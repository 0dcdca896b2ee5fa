#!/usr/bin/env bash
# The build takes its certificate sets from the checkout alone: configured afresh while the system's
# certificate folders are empty (a private mount namespace hides them from this process only), it
# succeeds and generates the same trusted roots as the build it is compared with.
#   no_system_roots_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
source_dir=$1 build_dir=$2 work=$3
source "$(dirname "$0")/private_mounts.sh"
tv_private_mounts_or_skip "$work"

# Inside the namespace: empty the certificate folders, then configure a fresh build. Paths go in as
# arguments, so nothing of them is read as shell text.
unshare --mount --map-root-user bash -c '
  set -e
  for dir in /usr/share/ca-certificates /etc/ssl /usr/local/share/ca-certificates; do
    [ -d "$dir" ] && mount -t tmpfs none "$dir"
  done
  [ -z "$(find /usr/share/ca-certificates /etc/ssl -mindepth 1)" ]
  cmake -S "$1" -B "$2" -G Ninja
' bash "$source_dir" "$work/build" >"$work/out" 2>&1 || {
  echo "FAIL: the build did not configure without the system's certificate folders:" >&2
  cat "$work/out" >&2
  exit 1
}

failures=0
for generated in app/generated/public_roots.cpp dataset-publish/generated/carried_roots.cpp; do
  if ! cmp -s "$build_dir/$generated" "$work/build/$generated"; then
    echo "FAIL: $generated differs from the one of $build_dir" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "the build reads no system certificate store"
exit $((failures > 0))
