#!/bin/sh
# fresh-home.sh COMMAND [ARG...]: runs COMMAND with a HOME (and TMPDIR) of its
# own, made empty for it and removed after, and returns its exit status.
# Every start of the host by the build or the tests goes through it: the
# host keeps its per-user state in $HOME/.Scilab (SCIHOME), and first starts
# that share one race each other; the user's own state is never touched.
#
# A command started with no locale at all (LANG and LC_ALL unset or empty,
# as in a minimal Debian root) gets LANG=C.UTF-8, which glibc always has:
# without one the host warns on stderr ("Localization issue") in every host
# that test_run starts, and test_run counts that as a failed test. LANG is
# the weakest of the settings, so any LC_* of the caller still wins.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/kovrel-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$home/tmp" || exit 1
unset SCIHOME
if [ -z "${LC_ALL:-}" ] && [ -z "${LANG:-}" ]; then
  LANG=C.UTF-8
  export LANG
fi
HOME=$home TMPDIR=$home/tmp "$@"
