#!/usr/bin/env bash
# The program directory on a full disk: the clock's bitmap cannot be written
# at any tick, and the settings cannot be written at close. The error box
# comes once, not once a minute; the clock goes on ticking and shows again
# once there is room; nothing that was there is lost: "Env.ini" and the old
# "Kuvelo.bmp" stay as they were, and the window still closes.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "full_disk_test: skipped: a small tmpfs can only be mounted as root"
    exit 77
fi
MNT="$WORK/program dir"
mkdir -p "$MNT"
binary_kib=$(( $(stat -c %s "$KUVELO_BIN") / 1024 ))
if ! mount -t tmpfs -o "size=$(( binary_kib + 512 ))k" tmpfs "$MNT" 2>"$WORK/mount.log"; then
    echo "full_disk_test: skipped: cannot mount a tmpfs here: $(cat "$WORK/mount.log")"
    exit 77
fi
# Kuvelo must be gone before its directory can be unmounted.
trap 'end_processes
      umount "$MNT" 2>/dev/null || umount -l "$MNT" 2>/dev/null || true; cleanup' EXIT

make_program_dir
start_x 640x480x24
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
cp "$(dirname "$0")/../data/bmp/rgb24.bmp" "$PROGRAM_DIR/Kuvelo.bmp"
cp "$PROGRAM_DIR/Env.ini" "$WORK/Env.ini.before"
cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/Kuvelo.bmp.before"

fill_disk() { dd if=/dev/zero of="$PROGRAM_DIR/filler$1" bs=4k >/dev/null 2>&1 || true; }
fill_disk 1
[ "$(df --output=avail -k "$MNT" | tail -n 1 | tr -d ' ')" = 0 ] || fail "the tmpfs is not full"

# Ten fake seconds to the real one: the first tick (a second after the start)
# comes in the last seconds of 10:08, and the next at each fake minute, six
# real seconds apart: the tick's timer is a timerfd, whose waits libfaketime
# speeds up as it does a sleep's.
started=$SECONDS
(cd "$PROGRAM_DIR" && at_fake_time '2026-12-22 10:08:42 x10' ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)

wait_for 15 "the error box of the first tick" boxes_are 1
# Past 10:10:10 on the fake clock: the tick of 10:10 has failed too.
while (( SECONDS - started < 10 )); do sleep 0.2; done
boxes_are 1 || fail "$(error_boxes) error boxes after two failed minutes, not one"
cmp -s "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/Kuvelo.bmp.before" || fail "a failed write changed Kuvelo.bmp"
cmp -s "$PROGRAM_DIR/Env.ini" "$WORK/Env.ini.before" || fail "Env.ini changed"
[ -z "$(ls -A "$PROGRAM_DIR" | grep -vxE 'kuvelo|Env\.ini|Kuvelo\.bmp|filler1')" ] \
    || fail "failed writes left files behind: $(ls -A "$PROGRAM_DIR")"

# The box answered and room again: the next tick puts the clock up.
answer_box
rm "$PROGRAM_DIR/filler1"
wait_for 5 "the error box to close" boxes_are 0
wait_for 70 "a tick after the disk had room again" root_shows_clock
boxes_are 0 || fail "$(error_boxes) error boxes once the disk had room"

# Full again, then SIGTERM: the settings write fails, which a logout cannot
# be shown in a box: it is said on stderr and in the status, and the program
# ends all the same, with Env.ini as it was. A box a tick left up closes. The
# clock's hidden copies of its bitmap go first: the close removes them, and
# the room that leaves would take the settings write.
rm -f "$PROGRAM_DIR"/.Kuvelo-[01].bmp
fill_disk 2
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program with the disk full"
status=0
wait "$KUVELO_PID" || status=$?
[ "$status" = 1 ] || fail "the program ended with $status where the settings could not be written"
grep -q 'Env\.ini に書き込めません' "$WORK/kuvelo.log" || fail "stderr does not say the settings write failed: $(cat "$WORK/kuvelo.log")"
cmp -s "$PROGRAM_DIR/Env.ini" "$WORK/Env.ini.before" || fail "the failed settings write changed Env.ini"
echo "full_disk_test: 1 passed, 0 failed"
