#!/usr/bin/env bash
# Runs the AtomicFile test that writes a picture, settings and a record under
# strace: after the rename that puts a settings file or a record in place the
# folder itself is synced, so that a power loss cannot bring the old file back;
# the picture's folder never is.
#   traced_folder_sync.sh ATOMIC_FILE_TEST
set -euo pipefail
command -v strace >/dev/null || { echo "no strace: skipped"; exit 77; }
# A tracer that is not allowed (a container without ptrace) is no failure.
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The leak checker of a sanitizer build cannot run under a tracer; the
# untraced run of the same test checks for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
TMPDIR=$scratch strace -f -y -qq -e trace=rename,renameat,renameat2,fsync,fdatasync -o "$scratch/trace" \
    "$1" --gtest_filter='*SyncedAndRenamedWrites*' >"$scratch/out" || { cat "$scratch/out"; exit 1; }
fail() { echo "FAIL: $*"; cat "$scratch/trace"; exit 1; }

# For a folder: the renames into it, how many of them a sync of the folder
# itself follows before the next rename anywhere, and how many none does.
synced_after_renames() {
    awk -v folder="$1" '
        /rename/ && index($0, folder "/") { if (pending) missed++; pending = 1; renames++; next }
        /rename/ { if (pending) missed++; pending = 0; next }
        /f(data)?sync\(/ && index($0, "/" folder ">") { if (pending) synced++; pending = 0 }
        END { if (pending) missed++; print renames + 0, synced + 0, missed + 0 }
    ' "$scratch/trace"
}
for folder in sync-settings sync-record; do
    read -r renames synced missed < <(synced_after_renames "$folder")
    [ "$renames" -eq 2 ] || fail "$folder: $renames renames seen, not 2"
    [ "$missed" -eq 0 ] && [ "$synced" -eq 2 ] || fail "$folder: the folder was synced after $synced of $renames renames"
done
read -r renames synced missed < <(synced_after_renames sync-picture)
[ "$renames" -eq 2 ] || fail "sync-picture: $renames renames seen, not 2"
if grep -q 'sync(.*sync-picture' "$scratch/trace"; then fail "the picture or its folder was synced"; fi
echo "traced_folder_sync: passed"
