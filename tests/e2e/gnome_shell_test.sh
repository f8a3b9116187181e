#!/usr/bin/env bash
# GNOME: a real gnome-shell (its X11 backend on Xvfb, software GL) draws the
# wallpaper keys Kuvelo writes through dconf. The clock stands at its own size
# at the centre in the light style and, through the dark key, in the dark
# one; after a close and after SIGTERM the user's keys are back byte for byte
# and the shell shows the user's picture again. As root, the shell, its
# stores and Kuvelo run as the user nobody, as in a real session.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"
for tool in gnome-shell gjs; do
    command -v "$tool" >/dev/null || { echo "gnome_shell_test: skipped: $tool is not installed"; exit 77; }
done

make_program_dir
# The shell warns once, in a banner that stays while nobody types, that it
# cannot lock the screen without GDM; this user has seen it.
mkdir -p "$XDG_DATA_HOME/gnome-shell"
touch "$XDG_DATA_HOME/gnome-shell/lock-warning-shown"
start_x 800x600x24 no-wm
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$WORK"
    give_to_nobody "$PROGRAM_DIR" "$HOME" "$XDG_RUNTIME_DIR"
    AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
as_user() { "${AS[@]}" "$@"; }

# A bus of the user's own, private as start_bus's; BUS_ADDRESS says where.
start_user_bus() {
    local dir="$WORK/$1" fd
    mkdir -p "$dir"
    [ ${#AS[@]} -eq 0 ] || chown 65534:65534 "$dir"
    exec {fd}<> <(:)
    as_user dbus-daemon --config-file="$E2E_DIR/../support/private-session-bus.conf" --address="unix:dir=$dir" \
        --nofork --nopidfile --print-address="$fd" >"$WORK/$1.log" 2>&1 &
    PIDS+=($!)
    BUS_ADDRESS=""
    read -r -t "$(machine_deadline 10)" BUS_ADDRESS <&"$fd" || fail "the $1 did not start"
}
start_user_bus session-bus
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
# gnome-shell 43 ends where /run/systemd/seats says logind runs and no system
# bus answers; it gets one of its own with nothing on it.
start_user_bus system-bus
system_bus=$BUS_ADDRESS

owned() {
    as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner "$1"
}
export GSETTINGS_BACKEND=dconf
as_user /usr/libexec/dconf-service >"$WORK/dconf.log" 2>&1 &
PIDS+=($!)
wait_for 10 "dconf-service" owned ca.desrt.dconf

# The user's pictures: two colours side by side, zoomed exactly twice to the
# screen, so that each half is one colour wherever the shell draws it.
/usr/bin/convert -size 200x300 xc:'#cc3300' -size 200x300 xc:'#ffcc00' +append "$WORK/user's light.png"
/usr/bin/convert -size 200x300 xc:'#003366' -size 200x300 xc:'#009999' +append "$WORK/user's dark.png"
settings() { as_user gsettings set "$@"; }
settings org.gnome.desktop.background picture-uri "file://$WORK/user's%20light.png"
settings org.gnome.desktop.background picture-uri-dark "file://$WORK/user's%20dark.png"
settings org.gnome.desktop.background picture-options zoom
settings org.gnome.desktop.background primary-color '#336699'
desktop_store() { as_user dconf dump /org/gnome/desktop/background/; }

export XDG_CURRENT_DESKTOP=GNOME
(cd "$HOME" && exec "${AS[@]}" env XDG_SESSION_TYPE=x11 DBUS_SYSTEM_BUS_ADDRESS="$system_bus" \
    LIBGL_ALWAYS_SOFTWARE=1 gnome-shell --x11 --sm-disable) >"$WORK/gnome-shell.log" 2>&1 &
SHELL_PID=$!
PIDS+=("$SHELL_PID")
shell_up_or_ended() { ! running "$SHELL_PID" || owned org.gnome.Shell.Screenshot; }
wait_for 60 "gnome-shell" shell_up_or_ended
running "$SHELL_PID" || fail "gnome-shell ended: $(tail -n 5 "$WORK/gnome-shell.log")"

# The screen as the shell draws it, through its own screenshot call: a read
# of the root window (xwd) still shows a minimised Qt or GTK window that the
# shell no longer draws. The shell takes the call only from a name it knows,
# so the caller holds the one gnome-screenshot uses.
SCREENSHOT_JS='
const {Gio, GLib} = imports.gi;
const bus = Gio.DBus.session;
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
    new GLib.Variant("(su)", ["org.gnome.Screenshot", 4]), null, Gio.DBusCallFlags.NONE, -1, null);
bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
    "Screenshot", new GLib.Variant("(bbs)", [false, false, ARGV[0]]), null, Gio.DBusCallFlags.NONE, 30000, null);'
screen() {
    local shot="$XDG_RUNTIME_DIR/shot.png"
    rm -f "$shot"
    as_user gjs -c "$SCREENSHOT_JS" "$shot" >>"$WORK/screenshot.log" 2>&1 && cp "$shot" "$1"
}

# Mutter before 45 leaves the part of a monitor that a picture does not
# cover black: its background texture has no alpha for the colour to go under.
shell_version=$(gnome-shell --version | awk '{print int($NF)}')
if [ "$shell_version" -ge 45 ]; then field_colour=51,102,153; else field_colour=0,0,0; fi

# The shell starts in the overview; a user leaves it with Escape. Then the
# corners show the picture, left and right half.
shows_user_picture() {
    screen "$WORK/corners.png" || return 1
    [ "$(pixel "$WORK/corners.png" 5 595)" = "$1" ] && [ "$(pixel "$WORK/corners.png" 795 595)" = "$2" ] && return 0
    xdotool key Escape 2>/dev/null || true
    return 1
}
# The screen below the top bar, whose clock shows the real time.
DESKTOP_AREA=800x540+0+60
desktop_pixels() { screen "$WORK/still.png" && /usr/bin/convert "$WORK/still.png" -crop "$DESKTOP_AREA" rgb:-; }
desktop_is() {
    screen "$WORK/now.png" || return 1
    [ "$(/usr/bin/compare -metric AE "$WORK/now.png[$DESKTOP_AREA]" "$1[$DESKTOP_AREA]" null: 2>&1)" = 0 ]
}
# Kuvelo.bmp at its own size at the centre, on the field all around it.
clock_at_centre() {
    screen "$WORK/up.png" || return 1
    local w h x y
    read -r w h < <(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%w %h' info:)
    /usr/bin/convert "$WORK/up.png" -crop "${w}x${h}+$(((800 - w) / 2))+$(((600 - h) / 2))" +repage -alpha off \
        "$WORK/centre.png"
    [ "$(/usr/bin/compare -metric AE "$WORK/centre.png" "$PROGRAM_DIR/Kuvelo.bmp" null: 2>&1)" = 0 ] || return 1
    for x in $((400 - w / 2 - 8)) $((400 + w / 2 + 8)) 20; do
        for y in $((300 - h / 2 - 8)) 300 $((300 + h / 2 + 8)) 580; do
            [ "$(pixel "$WORK/up.png" "$x" "$y")" = "$field_colour" ] || return 1
        done
    done
}

# Mutter 48 frames a window in one of its own, named as the window is: the
# window to close is the one of Kuvelo's class.
kuvelo_window() {
    local w
    for w in $(xdotool search --onlyvisible --classname '^kuvelo$'); do
        [ "$(xdotool getwindowname "$w")" != Kuvelo ] || { echo "$w"; break; }
    done
}

# One run of the clock on the desktop, ended as given; the desktop shows the
# user's picture, with the corners given, before and after it.
clock_run() {
    local how=$1 left=$2 right=$3
    wait_for 30 "the user's picture" shows_user_picture "$left" "$right"
    wait_for 20 "the desktop to settle" stands_still desktop_pixels
    cp "$WORK/still.png" "$WORK/before-$how.png"
    desktop_store >"$WORK/store-before-$how"
    printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
    [ ${#AS[@]} -eq 0 ] || chown 65534:65534 "$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:08:20"
    wait_for 30 "the clock at the centre before the $how" clock_at_centre
    cp "$WORK/up.png" "$WORK/with-clock-$how.png"
    end_kuvelo "$how"
    wait_for 10 "the keys as they were after the $how" store_is "$WORK/store-before-$how"
    wait_for 30 "the user's picture back after the $how" desktop_is "$WORK/before-$how.png"
    [ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed after the $how"
}

clock_run close 204,51,0 255,204,0
# The dark style shows picture-uri-dark: the clock must be there too.
settings org.gnome.desktop.interface color-scheme prefer-dark
clock_run TERM 0,51,102 0,153,153
echo "gnome_shell_test: 1 passed, 0 failed"
