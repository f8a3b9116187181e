#!/usr/bin/env bash
# The program as a command: --render with no display at all, --check's report
# and exit status, mistakes in the words in one language, --version and
# --help, names in any code page, the reason a file is refused; then a window at twice the pixel
# ratio under Xvfb shows exactly what --render --scale 2 draws.
source "$(dirname "$0")/lib.sh"

make_program_dir
BUILD_DIR=$(dirname "$KUVELO_BIN")
cp "$BUILD_DIR"/*.bmp "$BUILD_DIR"/*.hnd "$PROGRAM_DIR/"
rm -f "$PROGRAM_DIR/Kuvelo.bmp"
sed 's/^SectName=Default/SectName=うさぎ\r/' "$BUILD_DIR/Env.ini.start" | sed 's/\r\r$/\r/' >"$PROGRAM_DIR/Env.ini"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
mkdir -p "$HOME"
kuvelo() { (cd "$PROGRAM_DIR" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout "$(machine_deadline 20)" ./kuvelo "$@"); }

# No display: the theme in use at 10:08, as a 24-bit bitmap.
kuvelo --render "$WORK/clock.bmp" --time 10:08 || fail "--render without a display failed"
[ "$(od -An -tu2 -j28 -N2 "$WORK/clock.bmp" | tr -d ' ')" = 24 ] || fail "--render did not write a 24-bit bitmap"
[ "$(/usr/bin/convert "$WORK/clock.bmp" -format '%w %h' info:)" = "160 192" ] || fail "the rabbit is not 160x192"
kuvelo --render "$WORK/clock3.png" --time 10:08 --scale 3 --smooth --theme 猫 || fail "--render --scale 3 failed"
[ "$(/usr/bin/convert "$WORK/clock3.png" -format '%w %h' info:)" = "480 480" ] || fail "--scale 3 is not three times the cat"
ls "$WORK"/.*clock* 2>/dev/null && fail "a temporary file was left beside the picture"

# Without XDG_RUNTIME_DIR: no word from Qt, and no runtime folder left in TMPDIR.
mkdir -p "$WORK/tmp"
(export TMPDIR="$WORK/tmp"; unset XDG_RUNTIME_DIR
 kuvelo --render "$WORK/bare.png" --time 10:08 2>"$WORK/err") || fail "--render without XDG_RUNTIME_DIR failed"
[ ! -s "$WORK/err" ] || fail "--render without XDG_RUNTIME_DIR said: $(cat "$WORK/err")"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "--render left in TMPDIR: $(ls -A "$WORK/tmp")"

# A hand-made "Env.ini" whose [Default] has no theme keys: --theme Default is
# the built-in clock, as the window's start shows it.
mkdir -p "$WORK/bare"
cp "$PROGRAM_DIR/kuvelo" "$WORK/bare/"
printf '[Default]\r\nClockMode=0\r\n' >"$WORK/bare/Env.ini"
(cd "$WORK/bare" && env -u DISPLAY -u WAYLAND_DISPLAY timeout "$(machine_deadline 20)" ./kuvelo --render "$WORK/default.png" \
    --time 10:08 --theme Default) || fail "--render --theme Default without theme keys failed"
[ "$(/usr/bin/convert "$WORK/default.png" -format '%w %h' info:)" = "128 128" ] || fail "--theme Default is not the built-in clock"

# Mistakes in the words: exit status 2, what is wrong and a usage line, all
# in Japanese under an English locale too, Qt's parser's own mistakes included.
# Left of a message once option names and the usage's placeholders are gone:
# no English word.
english() { sed -E 's/-{1,2}[a-z][a-z=0-9-]*//g; s/WxH|HH:MM|[A-Z]{2,}|kuvelo//g' "$1" | grep -E '[A-Za-z]{2,}'; }
while IFS='|' read -r words says; do
    set +e
    # shellcheck disable=SC2086
    LANG=C.UTF-8 LC_ALL=C.UTF-8 kuvelo $words 2>"$WORK/err" >/dev/null; status=$?
    set -e
    [ $status -eq 2 ] || fail "'$words' gave $status, not 2"
    grep -qF -- "$says" "$WORK/err" || fail "'$words' did not say '$says': $(cat "$WORK/err")"
    grep -q '^使い方: kuvelo' "$WORK/err" || fail "no usage line for '$words'"
    ! english "$WORK/err" || fail "'$words' spoke English: $(english "$WORK/err")"
done <<'CASES'
--bogus|--bogus という指定はありません
-bogus --bogus2|という指定はありません
--render|--render の後に FILE を指定してください
--render x.png --theme|--theme の後に NAME を指定してください
--render x.png --smooth=yes|--smooth は値をとりません
--render x.png --time 9:75|'9:75'
CASES
# The first of --help and --version is answered.
LANG=C.UTF-8 kuvelo --version >"$WORK/out" || fail "--version failed"
head -n 1 "$WORK/out" | grep -qx 'Kuvelo [0-9.]*' || fail "--version's first line: $(head -n 1 "$WORK/out")"
grep -q '^Copyright (C) 20[0-9]* ' "$WORK/out" && grep -q 'GPL-3.0-or-later' "$WORK/out" ||
    fail "--version has no copyright or licence: $(cat "$WORK/out")"
kuvelo --version --help | cmp -s - "$WORK/out" || fail "--version --help did not print the version"
kuvelo --help --version | grep -q -- '--check' || fail "--help --version did not print the help"

# --check: quiet and 0 for the samples, compiler-style lines and 1 for a broken file.
kuvelo --check "$PROGRAM_DIR"/*.hnd >"$WORK/out" || fail "--check refused a sample: $(cat "$WORK/out")"
[ ! -s "$WORK/out" ] || fail "--check reported on the samples: $(cat "$WORK/out")"
printf '66,0,0,43,0,\r\n127\r\n' >"$WORK/broken.hnd"
set +e
kuvelo --check "$PROGRAM_DIR/rabbit-hour.hnd" "$WORK/broken.hnd" >"$WORK/out"; status=$?
set -e
[ $status -eq 1 ] || fail "--check of a broken file gave $status"
[ "$(cat "$WORK/out")" = "$WORK/broken.hnd:1:13: '' は整数ではありません" ] || fail "--check said: $(cat "$WORK/out")"

# Names on the command line are the names used, in any code page: Latin-1
# "é", and a folder named in code page 932 ("表", second byte '\').
kuvelo --render "$WORK/o"$'\xe9'".bmp" --time 10:08 || fail "--render to a Latin-1 name failed"
[ -f "$WORK/o"$'\xe9'".bmp" ] || fail "--render did not write the name it was given: $(ls -b "$WORK")"
cp "$PROGRAM_DIR/rabbit-hour.hnd" "$WORK/h"$'\xe9'".hnd"
kuvelo --check "$WORK/h"$'\xe9'".hnd" >"$WORK/out" || fail "--check of a Latin-1 name said: $(cat "$WORK/out")"
sjis="$WORK/"$'\x95\x5c'
mkdir "$sjis"
kuvelo --render "$sjis/r.bmp" --time 10:08 || fail "--render into a code page 932 folder failed"
[ -f "$sjis/r.bmp" ] || fail "--render did not write into the code page 932 folder"

# --over takes its name as the bytes given, as --render does.
mkdir "$WORK/caf"$'\xe9'
cp "$PROGRAM_DIR/rabbit.bmp" "$WORK/caf"$'\xe9'"/photo.bmp"
kuvelo --render "$WORK/o-over.png" --over "$WORK/caf"$'\xe9'"/photo.bmp" --size 320x240 --time 10:08 ||
    fail "--over from a Latin-1 folder failed"
[ "$(/usr/bin/convert "$WORK/o-over.png" -format '%w %h' info:)" = "320 240" ] || fail "--over did not draw 320x240"

# A file refused is refused with its reason.
mkdir "$WORK/folder.hnd"
head -c 1048577 /dev/zero | tr '\0' ',' >"$WORK/huge.hnd"
set +e
kuvelo --check "$WORK/folder.hnd" /dev/null "$WORK/huge.hnd" "$WORK/none.hnd" >"$WORK/out"; status=$?
set -e
[ $status -eq 1 ] || fail "--check of refused files gave $status"
for reason in "folder.hnd は開けません: フォルダーです" "/dev/null は開けません: 普通のファイルではありません" \
              "huge.hnd は開けません: 大きすぎます (1048577 バイト、上限 1048576 バイト)" "none.hnd は開けません: ありません"; do
    grep -qF "$reason" "$WORK/out" || fail "--check did not say '$reason': $(cat "$WORK/out")"
done
for over in "$WORK/none.jpg|none.jpg は開けません: ありません" "$WORK/folder.hnd|folder.hnd は開けません: フォルダーです"; do
    set +e
    kuvelo --render "$WORK/o-over.png" --over "${over%%|*}" --size 640x480 2>"$WORK/err"; status=$?
    set -e
    [ $status -eq 1 ] && grep -qF "${over#*|}" "$WORK/err" ||
        fail "--over ${over%%|*} gave $status and said: $(cat "$WORK/err")"
done
# A picture that declares 32768 x 32768 in a few bytes, under a memory limit
# that holds the picture but not the clock drawn from it: the message names
# the memory (or the size), never the file written.
python3 - "$PROGRAM_DIR/huge.bmp" <<'PY'
import struct, sys
palette = b"\0\0\0\0" * 256
rle = b"\0\x01"  # the end of the picture at once
offset = 14 + 40 + len(palette)
head = b"BM" + struct.pack("<IHHI", offset + len(rle), 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, 32768, 32768, 1, 8, 1, len(rle), 0, 0, 256, 0)
open(sys.argv[1], "wb").write(head + info + palette + rle)
PY
cp "$PROGRAM_DIR/Env.ini" "$WORK/Env.kept"
printf '[Default]\r\nSectName=Default\r\nPaName=huge.bmp\r\nPicPath=%s/\r\n' "$PROGRAM_DIR" >"$PROGRAM_DIR/Env.ini"
set +e
(ulimit -v 6000000; kuvelo --render "$WORK/o-x.png" --time 10:08) 2>"$WORK/err"; status=$?
set -e
cp "$WORK/Env.kept" "$PROGRAM_DIR/Env.ini"
rm -f "$PROGRAM_DIR/huge.bmp"
[ $status -eq 1 ] || fail "--render of a picture too large for the memory gave $status: $(cat "$WORK/err")"
grep -q "書き込めません" "$WORK/err" && fail "a picture too large for the memory was reported as a write: $(cat "$WORK/err")"
grep -q "メモリが足りません\|大きすぎます" "$WORK/err" || fail "--render did not name the memory: $(cat "$WORK/err")"

# Twice the pixel ratio: the clock-alone window shows the picture drawn at scale 2.
sed -i 's/^ClockMode=0/ClockMode=1/' "$PROGRAM_DIR/Env.ini"
start_x 1024x768x24
export QT_SCALE_FACTOR=2
start_kuvelo "2026-12-22 10:08:10"
wait_for 15 "the Kuvelo window" kuvelo_window
kuvelo --render "$WORK/scaled.png" --time 10:08 --scale 2
# How many pixels of the window's clock differ from the picture drawn at scale 2.
differ_from_render() {
    capture_window "$(kuvelo_window)" "$WORK/window.png" || return 1
    local size
    size=$(/usr/bin/convert "$WORK/window.png" -format '%w %h' info:)
    [ "${size% *}" -eq 320 ] || return 1
    /usr/bin/convert "$WORK/window.png" -crop "320x384+0+$(( ${size#* } - 384 ))" +repage "$WORK/shown.png"
    /usr/bin/compare -metric AE "$WORK/shown.png" "$WORK/scaled.png" null: 2>&1 || true
}
window_shows_render() { [ "$(differ_from_render)" = 0 ]; }
# The first tick arranges the clock alone and draws it; what the window
# shows then is looked at.
succeeds_within 15 window_shows_render || true
[ -n "${KUVELO_SCREENSHOT:-}" ] && cp "$WORK/window.png" "$KUVELO_SCREENSHOT"
size=$(/usr/bin/convert "$WORK/window.png" -format '%w %h' info:)
[ "${size% *}" -eq 320 ] || fail "the window is ${size% *} pixels wide, not 2 x 160"
differ=$(differ_from_render)
[ "$differ" = 0 ] || fail "the window at ratio 2 differs from --render --scale 2 in $differ pixels"

close_with_alt_f4
echo "command_line_test: 1 passed, 0 failed"
