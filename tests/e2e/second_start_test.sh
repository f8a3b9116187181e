#!/usr/bin/env bash
# A second start gives way before it reads anything: with settings whose
# reading would show an error box, it shows no window and no box, ends with 0
# at once, and the running clock's root pixmap, "Kuvelo.bmp", its hidden
# copies and the crash record stay exactly as the first instance left them.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
printf '[Default]\r\nSectName=Default\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:10"
wait_for 15 "the clock on the root window" root_shows_clock
# The first tick's write makes the second copy; after its install, all stays
# for the minute.
wait_for 20 "the first tick's copy" test -e "$PROGRAM_DIR/.Kuvelo-0.bmp" -a -e "$PROGRAM_DIR/.Kuvelo-1.bmp"
settled() { cat "$PROGRAM_DIR/Kuvelo.restore" 2>/dev/null; root_pixmap; }
wait_for 20 "the first tick's install to settle" stands_still settled
pixmap=$(root_pixmap)
# By its contents, not its time: a step of the system clock (another test's)
# makes the running clock redraw the same minute, while the second start,
# on the real time, would draw another.
cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/first.bmp"
record=$(cat "$PROGRAM_DIR/Kuvelo.restore" 2>/dev/null || echo none)
copies=$(cd "$PROGRAM_DIR" && for f in .Kuvelo-*.bmp; do [ -e "$f" ] && md5sum "$f"; done)
windows=$(xdotool search --name '^Kuvelo$' | sort)

# The theme now names a picture that is no bitmap: a start that read the
# settings would show its error box.
printf 'no bitmap' >"$PROGRAM_DIR/bad.bmp"
printf '[Default]\r\nSectName=Default\r\nClockMode=2\r\nPicPath=%s/\r\nPaName=bad.bmp\r\n' \
    "$PROGRAM_DIR" >"$PROGRAM_DIR/Env.ini"
(cd "$PROGRAM_DIR" && exec timeout "$(machine_deadline 20)" ./kuvelo) >"$WORK/second.log" 2>&1 &
second=$!
PIDS+=($second)
wait_for 10 "the second start to end" eval "! kill -0 $second 2>/dev/null"
wait "$second" || fail "the second start ended with $?"
[ ! -s "$WORK/second.log" ] || fail "the second start said: $(cat "$WORK/second.log")"
[ "$(xdotool search --name '^Kuvelo$' | sort)" = "$windows" ] || fail "the second start made a window"
[ "$(cd "$PROGRAM_DIR" && for f in .Kuvelo-*.bmp; do [ -e "$f" ] && md5sum "$f"; done)" = "$copies" ] ||
    fail "the second start changed the clock's hidden copies"
[ "$(root_pixmap)" = "$pixmap" ] || fail "the root pixmap changed from $pixmap to $(root_pixmap)"
cmp -s "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/first.bmp" || fail "the second start wrote Kuvelo.bmp"
[ "$(cat "$PROGRAM_DIR/Kuvelo.restore" 2>/dev/null || echo none)" = "$record" ] ||
    fail "the second start changed the crash record"
# The first instance may be redrawing its own minute just now (a clock step
# elsewhere on the machine makes it): what it shows settles on its clock.
wait_for 5 "the running clock on the root" root_shows_clock
running "$KUVELO_PID" || fail "the first instance ended"
echo "second_start_test: 1 passed, 0 failed"
