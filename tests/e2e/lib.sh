# Shared pieces of the end-to-end tests: a scratch program directory, a real
# X server with a window manager, and waiting without fixed sleeps.
set -euo pipefail

KUVELO_BIN=${1:?usage: $0 path/to/kuvelo}
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
PIDS=()

# Whether a process this shell started in the background still runs. Bash
# reaps its children the moment they end, so the process id is free at once
# and may soon belong to another program on the machine (another test's):
# kill -0 cannot tell, and a kill by that id would end the other program.
running() { jobs -rp | grep -qx "$1"; }

# Ends every process the test started that still runs, and waits for them
# to be gone.
end_processes() {
    local pid kids ours=() children=()
    for pid in "${PIDS[@]}"; do running "$pid" && ours+=("$pid"); done
    # What runs under a wrapper of ours (kuvelo under timeout, setpriv or
    # prlimit) is ours too; left running it would still write into $WORK
    # while it goes. It ends first.
    for pid in "${ours[@]}"; do
        kids=$(pgrep -P "$pid" 2>/dev/null || true)
        [ -z "$kids" ] || children+=($kids)
    done
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${children[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true  # one that waits on a box nobody answers
    done
    for pid in "${ours[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${ours[@]}"; do
        for _ in $(seq 50); do running "$pid" || break; sleep 0.1; done
        running "$pid" && kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
    forget_ended_fake_clocks
    PIDS=()
}

cleanup() {
    end_processes
    # What a test adds to its own cleanup (sway.sh: its swaybgs' fake clocks).
    [ -z "${CLEANUP_MORE:-}" ] || $CLEANUP_MORE
    [ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

# Fails the test; says what the program printed and, while it still runs,
# where each of its threads waits, so a start that hangs shows where.
fail() {
    echo "FAIL: $*" >&2
    [ -s "$WORK/kuvelo.log" ] && { echo "kuvelo printed:"; tail -n 20 "$WORK/kuvelo.log"; } >&2
    if [ -n "${KUVELO_PID:-}" ] && [ -d "/proc/$KUVELO_PID/task" ]; then
        local task window
        for task in /proc/"$KUVELO_PID"/task/*; do
            echo "thread ${task##*/} $(cat "$task/comm" 2>/dev/null) waits in $(cat "$task/wchan" 2>/dev/null)" >&2
        done
        # And what the X server knows of its windows, shown or not.
        for window in $(timeout 5 xdotool search --pid "$KUVELO_PID" 2>/dev/null); do
            echo "window $window: $(timeout 5 xwininfo -id "$window" 2>/dev/null |
                awk -F': *' '/Map State|Width|Height|upper-left X|upper-left Y/ {printf "%s %s; ", $1, $2}')" \
                "$(timeout 5 xprop -id "$window" WM_NAME WM_STATE _NET_WM_STATE WM_NORMAL_HINTS 2>/dev/null | tr '\n' ' ')" >&2
        done
    fi
    if [ -n "${DISPLAY:-}" ]; then
        display_diagnostics >&2
        capture_root "$WORK/at-failure.png" 2>/dev/null && echo "the screen at the failure: $WORK/at-failure.png" >&2
    fi
    exit 1
}

# What the display holds when a test fails: whether its window manager still
# runs and what it said, and every top-level window with its map state and
# what the window manager set on it, so a window it never managed shows.
display_diagnostics() {
    local pid window
    for pid in "${PIDS[@]}"; do
        running "$pid" && echo "running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-80)"
    done
    [ -s "$WORK/openbox.log" ] && { echo "openbox printed:"; tail -n 20 "$WORK/openbox.log"; }
    echo "the root: $(timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK _NET_ACTIVE_WINDOW _NET_CLIENT_LIST 2>/dev/null | tr '\n' ' ')"
    echo "windows named Kuvelo, shown or not: $(timeout 5 xdotool search --name Kuvelo 2>/dev/null | tr '\n' ' ')"
    local info clients
    for window in $(timeout 5 xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
        info=$(timeout 5 xwininfo -id "$window" 2>/dev/null |
            awk -F': *' '/Map State|Override Redirect|Width|Height|Absolute upper-left X|Absolute upper-left Y/ {printf "%s %s; ", $1, $2}')
        # A window manager frames the windows it manages: the client is a
        # named child of the frame. Its own hidden helpers are left out.
        clients=$(timeout 5 xwininfo -id "$window" -children 2>/dev/null | awk '/^ +0x/ && !/has no name/ {print "  child " $0}')
        case "$info" in *IsUnMapped*"Override Redirect State yes"*) [ -n "$clients" ] || continue ;; esac
        echo "top-level $window: $info $(timeout 5 xprop -id "$window" WM_NAME WM_STATE _NET_WM_STATE _NET_WM_PID 2>/dev/null | tr '\n' ' ')"
        [ -z "$clients" ] || echo "$clients"
    done
}

# A program directory of its own: the program file and whatever Kuvelo writes beside it.
make_program_dir() {
    PROGRAM_DIR="$WORK/program dir"
    mkdir -p "$PROGRAM_DIR"
    cp "$KUVELO_BIN" "$PROGRAM_DIR/kuvelo"
    export XDG_RUNTIME_DIR="$WORK/runtime"
    # Nothing the program or its toolkit writes lands in the settings of
    # whoever runs the tests.
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
        XDG_CACHE_HOME="$WORK/home/.cache"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# Xvfb on a free display with a bus of its own, then Openbox on it (none
# when the second argument is "no-wm": the test starts a desktop's own).
start_x() {
    local size=${1:-1024x768x24} wm=${2:-openbox}
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "$size" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    local display=""
    read -r -t "$(machine_deadline 10)" display <&"$fd" || fail "Xvfb did not start"
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK
    start_bus
    [ "$wm" = openbox ] || return 0
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    PIDS+=($WM_PID)
    # A fifth desktop and back to four: both done once its event loop answers.
    wait_for 10 "openbox to answer" openbox_has_desktops 5
    wait_for 10 "openbox to answer" openbox_has_desktops 4
}

# Whether Openbox has the number of desktops given; while it has not, it is
# asked to (asked to show another desktop instead, it would show that
# desktop's name on the screen for a while).
# Openbox is ready for the program only once its event loop runs: it names
# itself on the root and takes the root's SubstructureRedirect while it still
# starts, and a window mapped before the redirect is mapped by the X server
# alone and adopted later (a resize during the adoption is lost), while a
# window mapped after it, during the rest of the start, may have its request
# read by Openbox's start and left unhandled until Openbox next hears from
# the X server, which nothing in a test may cause: the window never shows.
# Each ask is such a word, so an Openbox asleep that way wakes up too.
openbox_has_desktops() {
    [ "$(xdotool get_num_desktops 2>/dev/null)" = "$1" ] && return 0
    xdotool set_num_desktops "$1" >/dev/null 2>&1 || true
    return 1
}

# A session bus of the test's own: no service directories, so nothing is
# activated on it and no real desktop service of the machine is reached.
start_bus() {
    local dir="$WORK/bus"
    mkdir -p "$dir"
    local busfd
    exec {busfd}<> <(:)
    dbus-daemon --config-file="$E2E_DIR/../support/private-session-bus.conf" --address="unix:dir=$dir" \
        --nofork --nopidfile --print-address="$busfd" \
        >"$WORK/bus.log" 2>&1 &
    PIDS+=($!)
    local address=""
    read -r -t "$(machine_deadline 10)" address <&"$busfd" || fail "dbus-daemon did not start"
    export DBUS_SESSION_BUS_ADDRESS="$address"
}

# machine_deadline SECONDS: the seconds given, for an idle machine with four
# cores or more, stretched by how busy this one is now: the load beyond its
# cores, and fewer cores than four for this test (taskset). Every deadline of
# the tests goes through it; what is waited for is still the thing itself.
machine_deadline() {
    local ours online
    ours=$(nproc)
    online=$(getconf _NPROCESSORS_ONLN)
    awk -v s="$1" -v ours="$ours" -v online="$online" '{
        busy = ($1 + 1) / online; busy = busy < 1 ? 1 : (busy == int(busy) ? busy : int(busy) + 1)
        few = ours < 4 ? 4 / ours : 1
        f = busy * few; if (f > 8) f = 8
        printf "%d\n", s * f + 0.5
    }' /proc/loadavg
}

# succeeds_within SECONDS COMMAND...: runs COMMAND until it succeeds, for up
# to SECONDS on an idle machine (machine_deadline); false if it never does.
succeeds_within() {
    local deadline=$((SECONDS + $(machine_deadline "$1")))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# wait_for SECONDS WHAT COMMAND...: the same, and the test fails if it never does.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    succeeds_within "$seconds" "$@" || fail "timed out waiting for $what"
}

# libfaketime, preloaded. A process under it keeps a semaphore and shared
# memory in /dev/shm named by its process id, and removes them when it ends;
# one killed leaves them, and a later process given the same id under
# libfaketime cannot start. The faketime wrapper adds a process of its own
# between the program and its signals, and leaves the same when killed.
LIBFAKETIME=$(compgen -G "/usr/lib/*/faketime/libfaketime.so.1" | head -n 1) || true

# What a killed process under libfaketime left, removed once it is reaped.
forget_fake_clock() { rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"; }
# The same for every process of the test's that has ended, unless its id
# already belongs to another running program.
forget_ended_fake_clocks() {
    local pid
    for pid in "${PIDS[@]}"; do running "$pid" || kill -0 "$pid" 2>/dev/null || forget_fake_clock "$pid"; done
}

# A prefix that runs the programs a test starts as another user (sway.sh
# sets it where sway refuses root); empty: as the test's user.
AS=()

# What libfaketime leaves real beside the monotonic clock: the times files
# carry. Shifted as it would shift them, fontconfig takes every font folder's
# cache for stale, rescans all the machine's fonts at each start and, as
# root, writes the shifted times into the system's cache for every other
# program to rescan again.
FAKETIME_REAL=(FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1)

# at_fake_time SPEC COMMAND...: replaces this process with COMMAND, run as
# $AS, its wall clock running on from SPEC ("2026-12-22 10:08:37"; "… x10"
# runs it ten times as fast). Qt's timers keep real time; the tick's own
# timer, a timerfd, is sped up with the clock, since libfaketime speeds up
# a timerfd's wait as it does a sleep's. The user changes first, so that the
# clock's shared memory is that user's.
at_fake_time() {
    local spec=$1
    shift
    [ -n "$LIBFAKETIME" ] || fail "libfaketime is not installed"
    exec "${AS[@]}" env LD_PRELOAD="$LIBFAKETIME" FAKETIME="@$spec" "${FAKETIME_REAL[@]}" "$@"
}

# Starts Kuvelo at the fake local time given ("2026-12-22 10:08:37").
start_kuvelo() {
    local at=$1
    forget_ended_fake_clocks
    (cd "$PROGRAM_DIR" && at_fake_time "$at" ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
}

# Sends the signal named to the program; after KILL, waits for it to be gone.
signal_kuvelo() {
    running "$KUVELO_PID" || fail "the program is not running to take SIG$1"
    kill "-$1" "$KUVELO_PID"
    if [ "$1" = KILL ]; then
        wait "$KUVELO_PID" 2>/dev/null || true
        kill -0 "$KUVELO_PID" 2>/dev/null || forget_fake_clock "$KUVELO_PID"
    fi
}

# Hands the test's own files to the user nobody, for components that refuse
# to run as root; never a path outside the test's folder (a HOME that is
# still the caller's would hand over theirs).
give_to_nobody() {
    local path
    [ -n "${WORK:-}" ] && [ -d "$WORK" ] || fail "no test folder to hand to nobody"
    for path in "$@"; do
        case $(realpath -m -- "$path") in
            "$WORK"/?*) ;;
            *) fail "refusing to hand $path, outside $WORK, to nobody" ;;
        esac
    done
    chown -R 65534:65534 -- "$@"
}

# The error boxes open: dialogs titled Kuvelo that the window manager keeps,
# shown or minimised.
open_boxes() {
    local w
    for w in $(xdotool search --name '^Kuvelo$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE WM_STATE 2>/dev/null \
            | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
        xprop -id "$w" WM_STATE 2>/dev/null | grep -qE 'window state: (Normal|Iconic)' && echo "$w"
    done
    return 0  # whatever the last window was: under pipefail a caller's $(...) would end the test
}
error_boxes() { open_boxes | wc -l; }
boxes_are() { [ "$(error_boxes)" = "$1" ]; }
answer_box() {
    local w
    w=$(open_boxes | head -n 1) || true  # head may close the pipe on the loop: SIGPIPE, no fault
    [ -n "$w" ] || fail "no error box to answer"
    activate "$w"
    xdotool key Return 2>/dev/null || xdotool key --window "$w" Return
}

kuvelo_window() { xdotool search --onlyvisible --name '^Kuvelo$' | head -n 1; }

# Whether the hour hand of the built-in clock in WINDOW (the setup
# arrangement) passes X pixels right of the picture's left edge on the
# pivot's row: black there at 3:00 for 94, at 9:00 for 34.
hour_hand_at() {  # WINDOW X
    capture_window "$1" "$WORK/window.png"
    local height menu
    height=$(/usr/bin/convert "$WORK/window.png" -format '%h' info:)
    menu=$((height - 395))
    [ "$(pixel "$WORK/window.png" $((8 + $2)) $((menu + 260 + 64)))" = "0,0,0" ]
}

# Saves the window's contents as a PNG.
capture_window() {
    local window=$1 out=$2
    xwd -silent -id "$window" | /usr/bin/convert xwd:- "$out"
}

# The colour of one pixel of a PNG as "r,g,b".
pixel() {
    /usr/bin/convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

capture_root() { xwd -silent -root | /usr/bin/convert xwd:- "$1"; }

kuvelo_windows() { xdotool search --onlyvisible --class kuvelo 2>/dev/null | wc -l; }
more_windows_than() { [ "$(kuvelo_windows)" -gt "$1" ]; }

# Opens the first menu of the window's bar and chooses its item number n.
# A click that came before the window manager had put the window in place
# opens nothing: the window is clicked again.
choose_menu_item() {
    local window=$1 n=$2 before attempt i
    # A window the manager is still mapping (or minimising) takes no click.
    viewable() { xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }
    succeeds_within 10 viewable ||
        fail "the window to choose from is not shown: $(xwininfo -id "$window" 2>&1 | grep 'Map State')"
    before=$(kuvelo_windows)
    for attempt in 1 2 3; do
        xdotool mousemove --window "$window" 20 10 click 1
        if succeeds_within 5 more_windows_than "$before"; then
            for i in $(seq "$n"); do xdotool key Down; done
            xdotool key Return
            return 0
        fi
    done
    fail "the menu did not open"
}

# Whether the first tick has arranged the setup layout: the window's contents
# are 497 pixels wide (before it, as wide as Qt first made the window).
setup_layout_shown() {
    local w
    w=$(kuvelo_window)
    [ -n "$w" ] && timeout 5 xwininfo -id "$w" | grep -q 'Width: 497$'
}

# Whether the root window shows Kuvelo.bmp centred.
root_shows_clock() {
    local root="$WORK/root.png"
    capture_root "$root"
    local size
    size=$(/usr/bin/convert "$root" -format '%w %h' info:)
    local bw bh
    bw=$(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%w' info:)
    bh=$(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%h' info:)
    local x=$(( (${size% *} - bw) / 2 )) y=$(( (${size#* } - bh) / 2 ))
    /usr/bin/convert "$root" -crop "${bw}x${bh}+${x}+${y}" +repage "$WORK/root-crop.png"
    [ "$(/usr/bin/compare -metric AE "$WORK/root-crop.png" "$PROGRAM_DIR/Kuvelo.bmp" null: 2>&1)" = 0 ]
}

# stands_still COMMAND...: whether what COMMAND prints has stayed the same
# for a second and more since it was first asked about. Called until it is,
# it waits for something to finish changing: a desktop's drawing (its icons
# laid out, a fade), a store's writes.
stands_still() {
    local now seen
    now=$(( $(date +%s%N) / 1000000 ))
    seen="$*: $("$@" 2>&1 | md5sum)"
    if [ "$seen" = "$STILL_SEEN" ]; then
        (( now - STILL_SINCE >= 1000 ))
        return
    fi
    STILL_SEEN=$seen STILL_SINCE=$now
    return 1
}
STILL_SEEN="" STILL_SINCE=0
root_pixels() { xwd -silent -root; }

# Whether the screen equals a capture, in the region given (default: all of it).
root_equals() {
    local crop=${2:-}
    capture_root "$WORK/root-now.png"
    if [ -n "$crop" ]; then
        /usr/bin/convert "$WORK/root-now.png" -crop "$crop" +repage "$WORK/root-now.png"
        /usr/bin/convert "$1" -crop "$crop" +repage "$WORK/root-then.png"
        set -- "$WORK/root-then.png"
    fi
    [ "$(/usr/bin/compare -metric AE "$WORK/root-now.png" "$1" null: 2>&1)" = 0 ]
}

# The root pixmap a desktop names in _XROOTPMAP_ID, or "none".
root_pixmap() {
    xprop -root _XROOTPMAP_ID 2>/dev/null | awk '/pixmap id/ {print $NF; found=1} END {if (!found) print "none"}'
}

root_pixmap_is() { [ "$(root_pixmap)" = "$1" ]; }

# Waits up to SECONDS (machine_deadline) for the program to end; false while it still runs.
ended_within() {
    local deadline=$((SECONDS + $(machine_deadline "$1")))
    while running "$KUVELO_PID"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# The top-left corner of a window's contents on the screen ("300 200").
window_place() {
    [ -n "$1" ] || return 1
    timeout 5 xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x " " y}'
}
window_at() { [ "$(window_place "$1")" = "$2" ]; }

# Moves Kuvelo's window as a user drags it, and waits until it stands there.
# The window is looked up each time and moved again while it is elsewhere:
# the first tick's arrangement re-creates it, and a move of the window
# before that is lost with it.
# Where the window manager puts a moved window depends on the gravity the
# program last asked for, so the move counts as done when either the window
# or its frame stands at the place; MOVED_TO is where the window itself
# stands then, for what is checked afterwards.
move_kuvelo_window() {
    moved_to() {
        local w place extents
        w=$(kuvelo_window)
        [ -n "$w" ] || return 1
        place=$(window_place "$w") || return 1
        extents=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\),.*/\1 \3/p')
        local x=${place% *} y=${place#* } left=${extents% *} top=${extents#* }
        if [ "$place" = "$1 $2" ] || { [ -n "$extents" ] && [ "$((x - left)) $((y - top))" = "$1 $2" ]; }; then
            MOVED_TO=$place
            return 0
        fi
        xdotool windowmove "$w" "$1" "$2"
        return 1
    }
    wait_for 10 "the window to move to $1,$2" moved_to "$1" "$2"
}

# Brings a window to the front. A window manager under load may never confirm
# it, so this never waits long, and the keys that follow go to the window
# that has the focus.
activate() { timeout "$(machine_deadline 5)" xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; }

# Ends the program as a user does, with Alt+F4 on its window; a key lost to a
# busy window manager is pressed again. The key is pressed only once the
# window has the focus: given to the desktop's own window (caja, xfdesktop)
# it would close or ask something there. Fails when the program stays.
close_with_alt_f4() {
    local attempt window
    focused() {
        window=$(kuvelo_window) && [ -n "$window" ] || return 1
        activate "$window"
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]
    }
    for attempt in 1 2 3; do
        succeeds_within 10 focused || continue
        xdotool key alt+F4
        ended_within 10 && return 0
    done
    fail "Alt+F4 did not end the program"
}

# The window answers while a desktop service is stopped (SIGSTOP) across a
# minute's tick: `kuvelo --show`, asked every 200 ms for 15 s, is answered
# within a second each time, and a SIGTERM then ends the program within ten
# seconds (status 0), though the desktop could not be given back; then the
# service goes on. The clock is up, started late in its minute.
answers_with_service_stopped() {  # SERVICE_PID WHAT
    local service=$1 what=$2 i started took limit status=0
    limit=$(awk -v s="$(machine_deadline 1)" 'BEGIN { print int(s * 1000) }')
    cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/before-stop.bmp"
    kill -STOP "$service"
    stopped() {
        kill -CONT "$service"
        fail "$@"
    }
    succeeds_within 30 bash -c "! cmp -s '$PROGRAM_DIR/Kuvelo.bmp' '$WORK/before-stop.bmp'" ||
        stopped "timed out waiting for the minute's tick with $what stopped"
    for ((i = 0; i < 75; i++)); do
        started=$(date +%s%N)
        (cd "$PROGRAM_DIR" && exec "${AS[@]}" ./kuvelo --show) >>"$WORK/show.log" 2>&1 ||
            stopped "--show failed with $what stopped: $(cat "$WORK/show.log")"
        took=$((($(date +%s%N) - started) / 1000000))
        [ "$took" -le "$limit" ] || stopped "--show took $took ms with $what stopped (ask $i)"
        sleep 0.2
    done
    kill -TERM "$KUVELO_PID"
    ended_within 10 || stopped "SIGTERM did not end the program within 10 s with $what stopped"
    kill -CONT "$service"
    wait "$KUVELO_PID" || status=$?
    [ "$status" = 0 ] || fail "the program ended with $status with $what stopped"
    forget_fake_clock "$KUVELO_PID"
}

# The accessibility tests' tools: the AT-SPI walker and the registry a screen
# reader asks; needs_accessibility ends the test as skipped where they are missing.
PYTHON=/usr/bin/python3
TREE="$E2E_DIR/atspi_tree.py"
needs_accessibility() {
    REGISTRY=$(compgen -G "/usr/libexec/at-spi2-registryd" || compgen -G "/usr/lib/at-spi2-core/at-spi2-registryd" || true)
    if [ -z "$REGISTRY" ] || ! "$PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
        echo "SKIP: needs at-spi2-core and gir1.2-atspi-2.0 with python3-gi"
        exit 77
    fi
}

# The accessibility bus of the test's own, as private as its session bus,
# with the registry a screen reader asks for the applications on it; the
# program finds it as on a desktop, by org.a11y.Bus on its session bus, with
# Qt's bridge on. A11Y_BUS is its address; tree asks the walker about Kuvelo.
start_accessibility_bus() {
    mkdir -p "$WORK/a11y"
    exec {a11yfd}<> <(:)
    dbus-daemon --config-file="$E2E_DIR/../support/private-session-bus.conf" --address="unix:dir=$WORK/a11y" \
        --nofork --nopidfile --print-address="$a11yfd" >"$WORK/a11y-bus.log" 2>&1 &
    PIDS+=($!)
    read -r -t "$(machine_deadline 10)" A11Y_BUS <&"$a11yfd" || fail "the accessibility bus did not start"
    AT_SPI_BUS_ADDRESS=$A11Y_BUS "$REGISTRY" >"$WORK/registry.log" 2>&1 &
    PIDS+=($!)
    registry_up() {
        dbus-send --bus="$A11Y_BUS" --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry | grep -q 'boolean true'
    }
    wait_for 10 "the accessibility registry" registry_up
    "$PYTHON" "$E2E_DIR/a11y_bus_service.py" "$A11Y_BUS" >"$WORK/a11y-service.log" 2>&1 &
    PIDS+=($!)
    wait_for 10 "org.a11y.Bus on the session bus" grep -qx ready "$WORK/a11y-service.log"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
tree() { AT_SPI_BUS_ADDRESS=$A11Y_BUS "$PYTHON" "$TREE" "$KUVELO_PID" "$@"; }
