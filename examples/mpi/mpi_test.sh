#!/bin/sh
# mpi_test.sh MPIRUN PROGRAM: runs the MPI example on 1, 2, 3, 4 and 7 ranks
# (on this machine: --oversubscribe; as root with OpenMPI's consent). Each
# run checks its exact results against kovrel_exactsum on one process (its
# exit status); here every exact result of an array must also be the same
# line for every rank count and split, and the plain double reduction of the
# finite array must differ between rank counts, or the data would not show
# what the exact sum is for.
set -eu
mpirun=$1
program=$2
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
out=$(mktemp)
trap 'rm -f "$out"' EXIT

for ranks in 1 2 3 4 7; do
  "$mpirun" --oversubscribe -n "$ranks" "$program" | sed "s/^/$ranks /" >>"$out" ||
    { echo "FAIL: $ranks ranks"; cat "$out"; exit 1; }
done
cat "$out"

# ranks array split "exact" s e "plain" sum
[ "$(wc -l <"$out")" -eq 60 ] || { echo "FAIL: expected 60 result lines"; exit 1; }
! grep -q DIFFERS "$out" || { echo "FAIL: an exact result differs from kovrel_exactsum"; exit 1; }
for array in finite plus_inf both_infs one_nan; do
  n=$(awk -v a="$array" '$2 == a { print $5, $6 }' "$out" | sort -u | wc -l)
  [ "$n" -eq 1 ] || { echo "FAIL: $array: $n different exact results"; exit 1; }
done
awk '$2 == "plus_inf" && $5 != "inf" { bad = 1 } $2 == "both_infs" && $5 !~ /nan/ { bad = 1 }
     $2 == "one_nan" && $5 !~ /nan/ { bad = 1 } END { exit bad }' "$out" ||
  { echo "FAIL: infinities or the NaN lost on the way"; exit 1; }
plain=$(awk '$2 == "finite" && $3 == "equal" { print $8 }' "$out" | sort -u | wc -l)
[ "$plain" -ge 2 ] || { echo "FAIL: the plain reduction gave the same bits for every rank count"; exit 1; }
echo "exact: the same bits for every rank count and split; plain: $plain different sums over 5 rank counts"
