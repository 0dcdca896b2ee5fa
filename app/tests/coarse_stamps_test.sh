#!/usr/bin/env bash
# The store's kept reads where file timestamps move in clock ticks, so that a rewrite of the same size
# within one tick keeps a file's stamp: the store's read tests run with their folders on a ramfs
# mount, made in a private mount namespace that only this process sees.
#   coarse_stamps_test.sh TESTS_PROGRAM WORK_DIR
set -uo pipefail
program=$1 work=$2
source "$(dirname "$0")/../../cmake/tests/private_mounts.sh"
tv_private_mounts_or_skip "$work"

# Paths go in as arguments, so nothing of them is read as shell text.
unshare --mount --map-root-user bash -c '
  set -e
  mount -t ramfs none "$2"
  TV_TEST_TMP="$2" TV_EXPECT_COARSE_STAMPS=1 "$1" --gtest_filter="StoreReads.*:Drafts.*:LocalPackages.*"
' bash "$program" "$work"
