#!/usr/bin/env bash
# Kuvelo as the first client of an X server that resets when its last client
# leaves (Xvfb without -noreset, an xinit session whose .xinitrc starts the
# clock first, or right after a client that leaves, as xrdb does): every
# start comes up, however the server's reset falls.
source "$(dirname "$0")/lib.sh"

STARTS=${STARTS:-10}
make_program_dir
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"

for ((i = 1; i <= STARTS; i++)); do
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 640x480x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    read -r -t "$(machine_deadline 10)" display <&"$fd" || fail "start $i: Xvfb did not start"
    exec {fd}<&-
    export DISPLAY=":$display"
    # Every other start comes just after a client that left, in the server's
    # reset; the others are its first client.
    (( i % 2 )) || xprop -root >/dev/null 2>&1 || true
    (cd "$PROGRAM_DIR" && exec ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
    up_or_ended() { kuvelo_window >/dev/null && [ -n "$(kuvelo_window)" ] || ! running "$KUVELO_PID"; }
    wait_for 20 "start $i to come up or end" up_or_ended
    running "$KUVELO_PID" || {
        status=0
        wait "$KUVELO_PID" || status=$?
        fail "start $i ended with $status: $(cat "$WORK/kuvelo.log")"
    }
    signal_kuvelo TERM
    ended_within 15 || fail "start $i: SIGTERM did not end the program"
    wait "$KUVELO_PID" || fail "start $i: the program ended with $?"
    end_processes
done
echo "fresh_server_test: $STARTS starts, 1 passed, 0 failed"
