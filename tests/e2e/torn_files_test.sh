#!/usr/bin/env bash
# Killed in the middle of a write, Kuvelo leaves whole files: "Kuvelo.bmp" is
# always a complete bitmap, and "Env.ini" always the old settings or the new
# ones, never a mix, a torn file or an empty one.
#
# 100 kills with SIGKILL, shared by four workers, each with its own X server
# and program directory: half of them around the first tick's bitmap write
# (the program starts in ModeWallpaper), half around the settings write that
# SIGTERM starts.
source "$(dirname "$0")/lib.sh"

KILLS=${KILLS:-100}
WORKERS=4

ms() { echo $(( $(date +%s%N) / 1000000 )); }

# A random wait of lo..hi milliseconds.
sleep_ms() {
    local t=$(( $1 + RANDOM % ($2 - $1 + 1) ))
    sleep "$(printf '%d.%03d' $(( t / 1000 )) $(( t % 1000 )))"
}

# The program's process id, once the process started runs the program
# (its shell and env have handed over): the kills are aimed from then.
kuvelo_child() {
    local t0 limit
    t0=$(ms)
    limit=$(( $(machine_deadline 15) * 1000 ))
    until [ "$(cat "/proc/$KUVELO_PID/comm" 2>/dev/null)" = kuvelo ]; do
        if ! running "$KUVELO_PID" || (( $(ms) - t0 > limit )); then
            echo "FAIL: kuvelo did not start: $(tail -n 3 "$WORK/kuvelo.log")" >&2
            exit 1
        fi
        sleep 0.002
    done
    echo "$KUVELO_PID"
}

# The file is a 24-bit bitmap of the size its header gives, and it decodes.
bitmap_is_whole() {
    local f=$1 w h
    w=$(od -An -t u4 -j 18 -N 4 "$f" | tr -d ' ')
    h=$(od -An -t u4 -j 22 -N 4 "$f" | tr -d ' ')
    [ "$(head -c 2 "$f")" = BM ] || return 1
    [ "$(stat -c %s "$f")" -eq $(( 54 + (w * 3 + 3) / 4 * 4 * h )) ] || return 1
    /usr/bin/convert "$f" -format '%wx%h' info: >/dev/null 2>&1
}

settings_are_whole() { cmp -s "$1" "$2" || cmp -s "$1" "$3"; }

# Only what Kuvelo means to leave, the two hidden copies "Kuvelo.bmp" is
# brought up to date through, and the temporary files of writes that a kill
# cut off in the moment between naming and renaming them (hidden, named after
# their target, never read by Kuvelo).
no_stray_files() {
    local extra
    extra=$(ls -A "$PROGRAM_DIR" \
        | grep -vxE 'kuvelo|Env\.ini|Kuvelo\.bmp|Kuvelo\.restore|\.Kuvelo-[01]\.bmp|\.(Env\.ini|Kuvelo\.bmp|Kuvelo\.restore|\.Kuvelo-[01]\.bmp)\.[0-9a-f]{8}' || true)
    [ -z "$extra" ] || { echo "stray files: $extra" >&2; return 1; }
}

worker() {
    local n=$1 kills=$2
    WORK="$WORK/worker$n"
    PIDS=()
    mkdir -p "$WORK"
    trap end_processes EXIT
    make_program_dir
    start_x 320x240x24
    local old="$WORK/old.ini" new="$WORK/new.ini"
    printf '[Default]\r\nClockMode=2\r\n' >"$old"

    # A clean run first: the settings it writes are the new content, and how
    # long the first bitmap takes to appear aims the kills.
    cp "$old" "$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:08:20"
    local t0 child limit
    limit=$(( $(machine_deadline 15) * 1000 ))
    kuvelo_child >/dev/null
    t0=$(ms)
    until [ -e "$PROGRAM_DIR/Kuvelo.bmp" ]; do
        (( $(ms) - t0 < limit )) || fail "worker $n: no Kuvelo.bmp"
        sleep 0.002
    done
    local aim=$(( $(ms) - t0 ))
    wait_for 15 "the clock on the desktop" test -e "$PROGRAM_DIR/Kuvelo.restore"
    signal_kuvelo TERM
    ended_within 30 || fail "worker $n: SIGTERM did not end the program"
    wait "$KUVELO_PID" || fail "worker $n: SIGTERM ended the program with $?"
    cp "$PROGRAM_DIR/Env.ini" "$new"
    cmp -s "$old" "$new" && fail "worker $n: the settings write changed nothing"
    bitmap_is_whole "$PROGRAM_DIR/Kuvelo.bmp" || fail "worker $n: the first Kuvelo.bmp is not whole"

    local i minute inode kept_old=0 got_new=0 bitmap_same=0 bitmap_new=0
    cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/last.bmp"
    for ((i = 0; i < kills; i++)); do
        cp "$old" "$PROGRAM_DIR/Env.ini"
        # A new minute each time, so every bitmap written differs from the last.
        minute=$(printf '%02d' $(( (n * kills + i) % 60 )))
        inode=$(stat -c %i "$PROGRAM_DIR/Kuvelo.bmp")
        start_kuvelo "2026-12-22 10:$minute:20"
        child=$(kuvelo_child)
        if (( i % 2 == 0 )); then
            sleep_ms $(( aim > 20 ? aim - 20 : 0 )) $(( aim + 20 ))
        else
            # This run's first tick has replaced the bitmap: the clock is up,
            # and the signal is handled once that tick is done.
            wait_for 15 "this run's Kuvelo.bmp" bash -c '[ "$(stat -c %i "$1")" != "$2" ]' _ \
                "$PROGRAM_DIR/Kuvelo.bmp" "$inode"
            kill -TERM "$child"
            sleep_ms 0 60
        fi
        # Ended already, where the TERM came first.
        ! running "$child" || kill -KILL "$child" 2>/dev/null || true
        wait "$KUVELO_PID" 2>/dev/null || true
        kill -0 "$KUVELO_PID" 2>/dev/null || forget_fake_clock "$KUVELO_PID"

        if [ -e "$PROGRAM_DIR/Kuvelo.bmp" ]; then
            bitmap_is_whole "$PROGRAM_DIR/Kuvelo.bmp" \
                || { cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/torn.bmp"; KEEP_WORK=1; fail "worker $n, kill $i: Kuvelo.bmp is torn"; }
        elif (( i > 0 )); then
            fail "worker $n, kill $i: Kuvelo.bmp is gone"
        fi
        settings_are_whole "$PROGRAM_DIR/Env.ini" "$old" "$new" \
            || { cp "$PROGRAM_DIR/Env.ini" "$WORK/torn.ini"; fail "worker $n, kill $i: Env.ini is torn: $(od -c "$PROGRAM_DIR/Env.ini" | head -n 5)"; }
        no_stray_files || fail "worker $n, kill $i: unexpected files in the program directory"
        # The aim follows the write: later after a kill that came before it,
        # earlier after one that came after it.
        if cmp -s "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/last.bmp"; then
            ((++bitmap_same))
            (( i % 2 == 0 )) && aim=$(( aim + 20 ))
        else
            ((++bitmap_new))
            (( i % 2 == 0 && aim > 20 )) && aim=$(( aim - 20 ))
            cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/last.bmp"
        fi
        if cmp -s "$PROGRAM_DIR/Env.ini" "$old"; then ((++kept_old)); else ((++got_new)); fi
    done
    local left
    left=$(ls -A "$PROGRAM_DIR" | grep -cE '^\..*\.[0-9a-f]{8}$' || true)
    echo "worker $n: Env.ini left old $kept_old, new $got_new times;" \
        "Kuvelo.bmp new $bitmap_new, unchanged $bitmap_same times; $left temporary files left by kills"

    # The next clock to run sweeps up what the kills left, once it is older
    # than any write (one is planted, as the kills seldom leave any). Older
    # by the clock that run reads, which libfaketime sets.
    printf 'cut off' >"$PROGRAM_DIR/.Env.ini.0123abcd"
    ls -A "$PROGRAM_DIR" | grep -E '^\..*\.[0-9a-f]{8}$' | while read -r f; do
        touch -d '2026-12-22 10:25:00' "$PROGRAM_DIR/$f"
    done
    inode=$(stat -c %i "$PROGRAM_DIR/Kuvelo.bmp")
    start_kuvelo "2026-12-22 10:30:20"
    kuvelo_child >/dev/null
    # The record a kill left is there already: this run's own bitmap tells it is up.
    wait_for 15 "the last run's Kuvelo.bmp" bash -c '[ "$(stat -c %i "$1")" != "$2" ]' _ \
        "$PROGRAM_DIR/Kuvelo.bmp" "$inode"
    signal_kuvelo TERM
    ended_within 30 || fail "worker $n: SIGTERM did not end the last run"
    wait "$KUVELO_PID" || fail "worker $n: SIGTERM ended the last run with $?"
    left=$(ls -A "$PROGRAM_DIR" | grep -vxE 'kuvelo|Env\.ini|Kuvelo\.bmp' || true)
    [ -z "$left" ] || fail "worker $n: left after a clean run: $left"
}

started=$(ms)
workers=()
for ((w = 0; w < WORKERS; w++)); do
    (worker "$w" $(( KILLS / WORKERS + (w < KILLS % WORKERS ? 1 : 0) ))) &
    workers+=($!)
done
failed=0
for pid in "${workers[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || fail "a worker found a torn file"
echo "torn_files_test: $KILLS kills in $(( ($(ms) - started) / 1000 )) s, 1 passed, 0 failed"
