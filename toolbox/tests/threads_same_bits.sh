#!/bin/sh
# threads_same_bits.sh FRESH_HOME HOST TREE SCRIPT: runs SCRIPT in the host
# with the toolbox of TREE loaded, once with KOVREL_THREADS=1 (the caller's
# thread alone) and once with the default count, and compares the lines of
# bits it prints: kovrel_exactsum must give the same bits both ways.
set -eu
fresh_home=$1 host=$2 tree=$3 script=$4
one=$(mktemp) default=$(mktemp)
trap 'rm -f "$one" "$default"' EXIT
run() {
  "$fresh_home" "$host" -nwni -nb -quit -e "exec('$tree/loader.sce', -1); exec('$script', -1);"
}
KOVREL_THREADS=1 run | grep '^bits ' >"$one"
(unset KOVREL_THREADS; run) | grep '^bits ' >"$default"
cat "$default"
[ "$(wc -l <"$one")" -eq 8 ] || { echo "FAIL: expected 8 lines of bits with KOVREL_THREADS=1"; cat "$one"; exit 1; }
cmp -s "$one" "$default" || { echo "FAIL: KOVREL_THREADS=1 gave other bits:"; diff "$one" "$default"; exit 1; }
echo "the same bits with KOVREL_THREADS=1 and the default count"
