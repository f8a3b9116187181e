#!/usr/bin/env bash
# The screen changes under the clock on a bare X11 root with RandR: it grows
# from 1280 x 1024 to 1920 x 1080 and shrinks back, a 1920 x 1080 monitor is
# plugged in beside it and taken away again. Within a second of each change,
# and before the next minute, the root is exactly the screen expected: one
# whole clock at the centre of each monitor and nothing else, on black or
# over the user's feh picture; the close gives back the user's picture as the
# root shows it at the size the screen has then.
source "$(dirname "$0")/lib.sh"

command -v feh >/dev/null || { echo "randr_test: skipped: no feh"; exit 77; }
make_program_dir
# The framebuffer Xvfb makes is the largest the screen can grow to.
start_x 3200x1080x24
xrandr --newmode k1280 10 1280 1280 1280 1280 1024 1024 1024 1024
xrandr --addmode screen k1280
xrandr --newmode k1920 10 1920 1920 1920 1920 1080 1080 1080 1080
xrandr --addmode screen k1920
xrandr --output screen --mode k1280 --fb 1280x1024

# The screens a user gets, each as the monitors it has (WxH+X+Y), and the
# xrandr words that make it from the one before.
A1280=1280x1024+0+0 A1920=1920x1080+0+0 B1920=1920x1080+1280+0
grow=(--output screen --mode k1920 --fb 1920x1080)
shrink=(--output screen --mode k1280 --fb 1280x1024)
plug=(--fb 3200x1080 --setmonitor plugged 1920/0x1080/0+1280+0 none)
unplug=(--delmonitor plugged --fb 1280x1024)

# A photograph-like picture of another size than any screen, set by feh.
/usr/bin/convert -size 900x500 -seed 7 plasma:fractal -blur 0x1 "$WORK/photo.png"
set_users_picture() {
    feh --no-fehbg --bg-fill "$WORK/photo.png"
    wait_for 5 "the user's pixmap" bash -c '[ "$(xprop -root _XROOTPMAP_ID)" != "_XROOTPMAP_ID:  not found." ]'
    capture_root "$1"
}

(cd "$PROGRAM_DIR" && ./kuvelo --render "$WORK/clock-10-08.png" --time 10:08 &&
    ./kuvelo --render "$WORK/clock-10-09.png" --time 10:09) || fail "--render failed"
CLOCK_SIZE=$(/usr/bin/convert "$WORK/clock-10-08.png" -format '%w %h' info:)

# expect OUT BASE HH-MM WxH MONITOR...: the screen of that size with BASE
# (a picture repeated from the origin, as the root repeats its pixmap, or
# "black") and the minute's clock centred on each monitor.
expect() {
    local out=$1 base=$2 minute=$3 size=$4 args=() monitor
    shift 4
    local cw=${CLOCK_SIZE% *} ch=${CLOCK_SIZE#* }
    for monitor in "$@"; do
        local w=${monitor%%x*} rest=${monitor#*x}
        local h=${rest%%+*} x=${rest#*+}
        local y=${x#*+}
        x=${x%%+*}
        args+=("$WORK/clock-$minute.png" -geometry "+$((x + (w - cw) / 2))+$((y + (h - ch) / 2))" -composite)
    done
    if [ "$base" = black ]; then
        /usr/bin/convert -size "$size" xc:black "${args[@]}" "$out"
    else
        /usr/bin/convert -size "$size" "tile:$base" "${args[@]}" "$out"
    fi
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# change WHAT EXPECTED XRANDR-WORDS...: makes the change and waits for the
# root to be EXPECTED; late when a capture that began after the deadline
# still shows anything else (a capture slowed by a busy machine that began
# before it proves nothing either way).
change() {
    local what=$1 expected=$2
    shift 2
    xrandr "$@" || fail "xrandr could not $what"
    local changed looked limit
    changed=$(now_ms)
    limit=$(machine_deadline 1000)
    while :; do
        looked=$(now_ms)
        root_equals "$expected" && break
        (( looked - changed <= limit )) || fail "the root was not the expected screen within ${limit} ms after: $what"
        sleep 0.05
    done
}

stop_kuvelo() {
    signal_kuvelo TERM
    ended_within 30 || fail "SIGTERM did not end the program"
    wait "$KUVELO_PID" || fail "the program ended with $?"
}

# On black. Each start leaves most of a minute for its changes.
set_users_picture "$WORK/user-1280.png"
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
expect "$WORK/plain-a1280.png" black 10-08 1280x1024 "$A1280"
expect "$WORK/plain-a1920.png" black 10-08 1920x1080 "$A1920"
expect "$WORK/plain-two.png" black 10-08 3200x1080 "$A1280" "$B1920"
start_kuvelo "2026-12-22 10:08:05"
wait_for 15 "the clock on the root" root_equals "$WORK/plain-a1280.png"
change "grow the screen" "$WORK/plain-a1920.png" "${grow[@]}"
change "shrink the screen" "$WORK/plain-a1280.png" "${shrink[@]}"
change "plug a monitor in" "$WORK/plain-two.png" "${plug[@]}"
change "take the monitor away" "$WORK/plain-a1280.png" "${unplug[@]}"
change "grow the screen again" "$WORK/plain-a1920.png" "${grow[@]}"
stop_kuvelo
/usr/bin/convert -size 1920x1080 "tile:$WORK/user-1280.png" "$WORK/user-1280-on-1920.png"
root_equals "$WORK/user-1280-on-1920.png" || fail "the close did not give the user's picture back as the root shows it"
xrandr "${shrink[@]}"

# Over the user's picture, the root's own pixmap repeated as the root shows it.
printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
expect "$WORK/over-a1280.png" "$WORK/user-1280.png" 10-08 1280x1024 "$A1280"
expect "$WORK/over-a1920.png" "$WORK/user-1280.png" 10-08 1920x1080 "$A1920"
expect "$WORK/over-two.png" "$WORK/user-1280.png" 10-08 3200x1080 "$A1280" "$B1920"
start_kuvelo "2026-12-22 10:08:05"
wait_for 15 "the clock over the user's picture" root_equals "$WORK/over-a1280.png"
change "grow the screen" "$WORK/over-a1920.png" "${grow[@]}"
change "shrink the screen" "$WORK/over-a1280.png" "${shrink[@]}"
change "plug a monitor in" "$WORK/over-two.png" "${plug[@]}"
change "take the monitor away" "$WORK/over-a1280.png" "${unplug[@]}"
change "grow the screen again" "$WORK/over-a1920.png" "${grow[@]}"

# The user sets their picture again at the new size: the next minute stands
# on it, a shrink shows its top-left as the root does, and so does the close.
set_users_picture "$WORK/user-1920.png"
expect "$WORK/over-new-1920.png" "$WORK/user-1920.png" 10-09 1920x1080 "$A1920"
expect "$WORK/over-new-1280.png" "$WORK/user-1920.png" 10-09 1280x1024 "$A1280"
wait_for 70 "the next minute over the user's new picture" root_equals "$WORK/over-new-1920.png"
change "shrink the screen under the new picture" "$WORK/over-new-1280.png" "${shrink[@]}"
stop_kuvelo
/usr/bin/convert "$WORK/user-1920.png" -crop 1280x1024+0+0 +repage "$WORK/user-1920-on-1280.png"
root_equals "$WORK/user-1920-on-1280.png" || fail "the close did not give the user's new picture back"
echo "randr_test: 2 passed, 0 failed"
