#!/usr/bin/env bash
# Program folders Kuvelo meets in the wild: one it cannot write that holds
# settings of its own, one named in code page 932 bytes (an old archive
# unpacked), and one whose "Env.ini" is a sparse 2 GB file, under a memory
# limit. Each starts, shows its window and closes within its deadline;
# nothing outside Kuvelo's own files is written. The command line refuses
# hand files that are a FIFO or /dev/zero as promptly.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
passed=0

# Ends the program started by run_in as a user's logout would, and waits.
close_kuvelo() {
    signal_kuvelo TERM
    ended_within 15 || fail "$1: the program did not end"
    wait "$KUVELO_PID" || fail "$1: the program ended with $?"
}

# run_in FOLDER [COMMAND PREFIX...]: starts the program copied into FOLDER.
run_in() {
    local folder=$1
    shift
    (cd "$folder" && exec "$@" ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
    # A first start as a new user builds its font cache: slow on a busy machine.
    wait_for 40 "the window from $folder" kuvelo_window
}

# The error box, a dialog titled Kuvelo; answered with Enter.
error_box() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Kuvelo$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
    done | head -n 1
}
has_error_box() { [ -n "$(error_box)" ]; }
answer_error_box() {
    wait_for 40 "$1" has_error_box
    activate "$(error_box)"
    xdotool key Return
}

settings='[Default]\r\nSectName=Sea\r\n[Sea]\r\nHHSize=150\r\n'

# 1. A folder Kuvelo cannot write, with its own settings: they are shown, and
# the session goes on in the user's data home, seeded from them. Root writes
# anywhere, so this runs as an unprivileged user.
readonly_dir="$WORK/read-only"
home="$WORK/nobody-home"
mkdir -p "$readonly_dir" "$home" "$WORK/nobody-runtime"
cp "$KUVELO_BIN" "$readonly_dir/kuvelo"
printf "$settings" >"$readonly_dir/Env.ini"
cp "$readonly_dir/Env.ini" "$WORK/Env.ini.before"
chmod 755 "$WORK"
chmod 555 "$readonly_dir"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$home" "$WORK/nobody-runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 700 "$WORK/nobody-runtime"
run_in "$readonly_dir" "${as_user[@]}" env -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$WORK/nobody-runtime"
succeeds_within 10 stands_still root_pixels || true  # drawn, for the screenshot
capture_root "$WORK/read-only.png" || true  # for a person to look at, never the verdict
close_kuvelo "a read-only folder"
seeded="$home/.local/share/Kuvelo/Env.ini"
[ -f "$seeded" ] || fail "a read-only folder: no settings in the data home"
grep -q "^HHSize=150" "$seeded" || fail "a read-only folder: its theme was not carried over: $(cat "$seeded")"
grep -q "^CheckOn=" "$seeded" || fail "a read-only folder: the close did not write the data home's copy"
cmp -s "$readonly_dir/Env.ini" "$WORK/Env.ini.before" || fail "a read-only folder: its own Env.ini changed"
[ ! -s "$WORK/kuvelo.log" ] || fail "a read-only folder: $(cat "$WORK/kuvelo.log")"
passed=$((passed + 1))

# 2. The same folder with no home to go to: said at start, naming the
# folder; the settings are shown all the same, and the close says it too.
run_as_nobody_without_home() {
    (cd "$readonly_dir" && exec "${as_user[@]}" env -u HOME -u XDG_DATA_HOME \
        XDG_RUNTIME_DIR="$WORK/nobody-runtime" ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
}
rm -rf "$home/.local"
run_as_nobody_without_home
answer_error_box "the box that says the folder cannot be written"
capture_root "$WORK/no-home.png" || true  # for a person to look at, never the verdict
wait_for 10 "the window after the box" kuvelo_window
# A logout's signal has no one to answer a box: said on stderr and in the status.
signal_kuvelo TERM
ended_within 15 || fail "no home: the program did not end"
status=0
wait "$KUVELO_PID" || status=$?
[ "$status" = 1 ] || fail "no home: the program ended with $status where the settings could not be written"
grep -q 'Env\.ini に書き込めません' "$WORK/kuvelo.log" || fail "no home: stderr does not say the write failed: $(cat "$WORK/kuvelo.log")"
cmp -s "$readonly_dir/Env.ini" "$WORK/Env.ini.before" || fail "no home: the folder's Env.ini changed"
passed=$((passed + 1))

# 3. A folder named in code page 932 bytes ("表示"; 表 ends in 0x5C, the
# byte of a backslash): its own settings are read and written there, and
# the clock goes onto the desktop from there and leaves it, its crash record
# with it.
cp932_dir="$WORK/"$'\x95\x5c\x8e\xa6'
mkdir -p "$cp932_dir"
cp "$KUVELO_BIN" "$cp932_dir/kuvelo"
printf '[Default]\r\nClockMode=2\r\nSectName=Sea\r\n[Sea]\r\nHHSize=150\r\n' >"$cp932_dir/Env.ini"
root_had_settings=$([ -e /Env.ini ] && echo yes || echo no)
(cd "$cp932_dir" && exec ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
wait_for 40 "the crash record in the code page 932 folder" test -e "$cp932_dir/Kuvelo.restore"
PROGRAM_DIR=$cp932_dir wait_for 10 "the clock on the root from the code page 932 folder" root_shows_clock
close_kuvelo "a code page 932 folder"
grep -q "^HHSize=150" "$cp932_dir/Env.ini" || fail "a code page 932 folder: its settings were not read"
grep -q "^CheckOn=" "$cp932_dir/Env.ini" || fail "a code page 932 folder: the close did not write its Env.ini"
[ ! -e "$cp932_dir/Kuvelo.restore" ] || fail "a code page 932 folder: the crash record stayed after the close"
[ "$(root_pixmap)" = none ] || fail "a code page 932 folder: the clock stayed on the root"
[ "$root_had_settings" = yes ] || [ ! -e /Env.ini ] || fail "a code page 932 folder: /Env.ini was written"
passed=$((passed + 1))

# 4. A sparse 2 GB "Env.ini" under a 1.5 GiB address space: refused with a
# box that names it, and left as it was, not read into memory.
printf '[Default]\r\n' >"$PROGRAM_DIR/Env.ini"
truncate -s 2G "$PROGRAM_DIR/Env.ini"
(cd "$PROGRAM_DIR" && exec prlimit --as=$((1536 * 1024 * 1024)) ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
answer_error_box "the box that refuses Env.ini at start"
capture_root "$WORK/sparse.png" || true  # for a person to look at, never the verdict
wait_for 10 "the window after the box" kuvelo_window
signal_kuvelo TERM
ended_within 15 || fail "a sparse Env.ini: the program did not end"
status=0
wait "$KUVELO_PID" || status=$?
[ "$status" = 1 ] || fail "a sparse Env.ini: the program ended with $status, not 1: $(cat "$WORK/kuvelo.log")"
grep -q 'Env\.ini' "$WORK/kuvelo.log" || fail "a sparse Env.ini: stderr does not say the close refused it"
[ "$(stat -c %s "$PROGRAM_DIR/Env.ini")" = $((2 << 30)) ] || fail "a sparse Env.ini: its size changed"
[ "$(stat -c %b "$PROGRAM_DIR/Env.ini")" -lt 1024 ] || fail "a sparse Env.ini: it was filled in"
passed=$((passed + 1))

# 5. Hand files that stand for something else, read by the command line under
# the same limit: a FIFO and a link to /dev/zero are refused at once, named
# with the reason.
mkfifo "$PROGRAM_DIR/fifo.hnd"
ln -s /dev/zero "$PROGRAM_DIR/zero.hnd"
limited() { (cd "$PROGRAM_DIR" && exec timeout "$(machine_deadline 20)" prlimit --as=$((1536 * 1024 * 1024)) ./kuvelo "$@") 2>&1; }
for hand in fifo.hnd zero.hnd; do
    status=0
    out=$(limited --check "$hand") || status=$?
    [ "$status" = 1 ] || fail "--check $hand ended with $status: $out"
    [ "$out" = "$hand: ファイル $hand は開けません: 普通のファイルではありません" ] || fail "--check $hand said: $out"
    printf '[Default]\r\nHHPath=\r\nHHName=%s\r\n' "$hand" >"$PROGRAM_DIR/Env.ini"
    status=0
    out=$(limited --render "$WORK/clock.png") || status=$?
    [ "$status" = 1 ] || fail "--render with $hand ended with $status: $out"
    [ "$out" = "kuvelo: ファイル $PROGRAM_DIR/$hand は開けません: 普通のファイルではありません" ] || fail "--render with $hand said: $out"
    [ ! -e "$WORK/clock.png" ] || fail "--render with $hand wrote a picture"
done
passed=$((passed + 1))

[ -z "${SCREENSHOTS:-}" ] || cp -f "$WORK"/*.png "$SCREENSHOTS"/ 2>/dev/null || true
echo "hostile_folders_test: $passed passed, 0 failed"
