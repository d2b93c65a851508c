#!/bin/sh
# fresh_home_test.sh FRESH_HOME: the wrapper every host start goes through
# gives the command a new, empty HOME and TMPDIR of its own, removes them
# after, returns the command's exit status (a failing host test must fail),
# and gives it LANG=C.UTF-8 when the caller set no locale.
set -eu
wrapper=$1
record=$(mktemp)
trap 'rm -f "$record"' EXIT

"$wrapper" sh -c 'echo "$HOME" > "$1"; [ -z "$(ls -A "$HOME" | grep -vx tmp)" ] &&
                  [ -d "$TMPDIR" ] && [ "${TMPDIR#"$HOME"/}" != "$TMPDIR" ] &&
                  [ -z "${SCIHOME:-}" ]' check "$record"
home=$(cat "$record")
[ "$home" != "${HOME:-}" ] || { echo "the command ran in the caller's HOME" >&2; exit 1; }
[ ! -e "$home" ] || { echo "$home left behind" >&2; exit 1; }

for status in 0 1 3; do
  got=0
  SCIHOME=/nonexistent "$wrapper" sh -c "exit $status" || got=$?
  [ "$got" -eq "$status" ] || { echo "exit $status came back as $got" >&2; exit 1; }
done
# A locale when the caller has none; the caller's own kept.
for case in "unset:C.UTF-8:" "LANG=fr_FR.UTF-8:fr_FR.UTF-8:" "LC_ALL=C:-:C"; do
  setting=${case%%:*} rest=${case#*:}
  expected="${rest%%:*}:${rest#*:}"
  if [ "$setting" = unset ]; then
    got=$(env -u LANG -u LC_ALL "$wrapper" sh -c 'echo "${LANG--}:${LC_ALL:-}"')
  else
    got=$(env -u LANG -u LC_ALL "$setting" "$wrapper" sh -c 'echo "${LANG--}:${LC_ALL:-}"')
  fi
  [ "$got" = "$expected" ] || { echo "$setting: LANG:LC_ALL = $got, expected $expected" >&2; exit 1; }
done
# Two runs never share a HOME.
a=$("$wrapper" sh -c 'echo "$HOME"') b=$("$wrapper" sh -c 'echo "$HOME"')
[ "$a" != "$b" ] || { echo "two runs shared $a" >&2; exit 1; }
echo "fresh-home.sh: new HOME each run, removed after, exit status kept, a locale when none is set"
