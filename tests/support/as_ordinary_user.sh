#!/usr/bin/env bash
# Runs a test program as the ordinary user nobody, for the tests whose outcome
# depends on file permissions: root writes into read-only places, so as root
# they skip, and CI, which runs as root, runs them here as well. Not root:
# exits 77 (skipped), since the ordinary run has already run them.
# Usage: as_ordinary_user.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
    echo "as_ordinary_user: skipped: not root, the ordinary run covers these tests"
    exit 77
fi
readonly nobody=65534
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Everything the user writes lies in its own scratch directory; the program
# and its test data must be readable by it.
mkdir -m 700 "$scratch/home" "$scratch/tmp" "$scratch/runtime"
chown -R "$nobody:$nobody" "$scratch"
chmod 755 "$scratch"
status=0
env HOME="$scratch/home" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime" \
    XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
    XDG_CACHE_HOME="$scratch/home/.cache" \
    setpriv --reuid=$nobody --regid=$nobody --clear-groups "$@" >"$scratch/log" 2>&1 || status=$?
cat "$scratch/log"
# A test that skips here as well runs nowhere.
if grep -q '^\[  SKIPPED \]' "$scratch/log"; then
    echo "as_ordinary_user: a test skipped as an ordinary user too"
    exit 1
fi
exit "$status"
