#!/usr/bin/env bash
# Fifty starts at once of an installed copy, on a first start: exactly one
# clock stays, the others give way with status 0, and the user's data home
# gets the sample themes once, each file whole, with nothing else beside them.
source "$(dirname "$0")/lib.sh"

readonly STARTS=50
build_dir=$(dirname "$KUVELO_BIN")
make_program_dir
start_x 640x480x24

prefix="$WORK/usr"
share="$prefix/share/kuvelo"
mkdir -p "$prefix/bin" "$share"
cp "$KUVELO_BIN" "$prefix/bin/kuvelo"
cp "$build_dir/Env.ini.start" "$build_dir"/*.bmp "$build_dir"/*.hnd "$share/"
data="$XDG_DATA_HOME/Kuvelo"

starts=()
for ((i = 0; i < STARTS; i++)); do
    (cd "$WORK" && exec "$prefix/bin/kuvelo") >"$WORK/start$i.log" 2>&1 &
    starts+=($!)
    PIDS+=($!)
done

starts_running() {
    local pid count=0
    for pid in "${starts[@]}"; do running "$pid" && count=$((count + 1)); done
    echo "$count"
}
one_left() { [ "$(starts_running)" = 1 ]; }
# Slow on a busy machine: fifty programs build their font caches at once.
wait_for 120 "all but one start to give way" one_left
wait_for 20 "the window of the one that stayed" kuvelo_window
windows=$(xdotool search --onlyvisible --name '^Kuvelo$' | wc -l)
[ "$windows" = 1 ] || fail "$windows Kuvelo windows are shown"

survivor=""
for ((i = 0; i < STARTS; i++)); do
    pid=${starts[$i]}
    if running "$pid"; then
        survivor=$pid
        continue
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "start $i gave way with status $status: $(cat "$WORK/start$i.log")"
done

# The sample themes arrived once each, whole; the settings are the starting
# ones, which no start that gave way has written.
cmp -s "$data/Env.ini" "$share/Env.ini.start" || fail "Env.ini is not the starting one"
for file in "$share"/*.bmp "$share"/*.hnd; do
    cmp -s "$file" "$data/$(basename "$file")" || fail "$(basename "$file") did not arrive whole"
done
expected=$(cd "$share" && ls -A | sed 's/^Env\.ini\.start$/Env.ini/' | sort)
found=$(ls -A "$data" | sort)
[ "$found" = "$expected" ] || fail "the data home holds: $(echo "$found" | tr '\n' ' ')"

KUVELO_PID=$survivor
signal_kuvelo TERM
ended_within 15 || fail "the clock that stayed did not end"
wait "$KUVELO_PID" || fail "the clock that stayed ended with $?"
grep -q '^SectName=' "$data/Env.ini" || fail "Env.ini is no settings file after the close"
found=$(ls -A "$data" | sort)
[ "$found" = "$expected" ] || fail "after the close the data home holds: $(echo "$found" | tr '\n' ' ')"
echo "parallel_starts_test: 1 passed, 0 failed"
