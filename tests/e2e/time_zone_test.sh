#!/usr/bin/env bash
# The system's time zone changes while Kuvelo waits for its next minute: the
# window shows the new zone's time within a second. Kuvelo runs in a mount
# namespace of its own where /etc/localtime is a scratch copy of a zone
# (bound over it there alone), rewritten as a system's copy is; the machine's
# own zone is never touched.
source "$(dirname "$0")/lib.sh"

[ -n "$LIBFAKETIME" ] || fail "libfaketime is not installed"
zoneinfo=/usr/share/zoneinfo
[ -e "$zoneinfo/UTC" ] && [ -e "$zoneinfo/Asia/Dhaka" ] || { echo "time_zone_test: skipped: no zoneinfo"; exit 77; }
# Private, so the bind never reaches the machine's own namespace: root, on a
# root folder that is a mount of its own (not in a chroot such as scripts/in-root's).
if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "time_zone_test: skipped: no private mount namespace here"
    exit 77
fi

make_program_dir
start_x 640x480x24
cp "$zoneinfo/UTC" "$WORK/localtime"
# No TZ: with one exported the zone is TZ's, whatever the file says.
(cd "$PROGRAM_DIR" && exec env -u TZ unshare --mount --propagation private sh -c '
    mount --bind "$1" /etc/localtime || exit 1
    shift
    exec "$@"' sh "$WORK/localtime" \
    env LD_PRELOAD="$LIBFAKETIME" FAKETIME="@2026-12-22 03:00:10" "${FAKETIME_REAL[@]}" ./kuvelo) \
    >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)

wait_for 5 "the clock at 3:00 UTC" hour_hand_at "$window" 94

# Dhaka is six hours ahead: 9:00. Written in place, as a system that keeps a
# copy of its zone rather than a link rewrites it.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
cat "$zoneinfo/Asia/Dhaka" >"$WORK/localtime"
changed=$(now_ms)
limit=$(machine_deadline 1000)
# Late only when a look that began after the deadline still sees 3:00: a
# look that takes long on a busy machine proves nothing either way.
while :; do
    looked=$(now_ms)
    hour_hand_at "$window" 34 && break
    (( looked - changed <= limit )) || fail "no redraw within ${limit} ms of the new time zone"
    sleep 0.05
done
hour_hand_at "$window" 94 && fail "the hour hand is still at 3:00 as well"
echo "time_zone_test: 1 passed, 0 failed"
