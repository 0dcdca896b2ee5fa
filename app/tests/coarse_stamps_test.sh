#!/usr/bin/env bash
# The store's kept reads where file timestamps move in clock ticks, so that a rewrite of the same size
# within one tick keeps a file's stamp: the store's read tests run with their folders on a ramfs
# mount, made in a private mount namespace that only this process sees.
#   coarse_stamps_test.sh TESTS_PROGRAM WORK_DIR
set -uo pipefail
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

if ! unshare --mount --map-root-user true 2>/dev/null; then
  echo "SKIP: this machine allows no private mount namespace"
  exit 77
fi

# Paths go in as arguments, so nothing of them is read as shell text.
unshare --mount --map-root-user bash -c '
  set -e
  mount -t ramfs none "$2"
  TV_TEST_TMP="$2" TV_EXPECT_COARSE_STAMPS=1 "$1" --gtest_filter="StoreReads.*:Drafts.*:LocalPackages.*"
' bash "$program" "$work"
