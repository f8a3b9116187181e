#!/usr/bin/env bash
# The platform layer knows nothing of the program built on it: no file under
# src/platform includes the window or a subsystem, and no backend includes
# the app. Above it, the logic folders include no window, the window lives in
# src/app/window and knows the program around it only by the environment it
# is given, only app/Start picks a backend, and only the program around the
# window (app/Program) starts the watchers. An upward include fails here
# before it can grow roots.
set -euo pipefail
src=${1:?usage: layers_test.sh SOURCE_DIR}/src
status=0
check() {  # check DIR REGEX WHAT [GREP_OPTION...]
    local dir=$1 regex=$2 what=$3 hits
    shift 3
    hits=$(grep -rnE "$@" "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($regex)" "$src/$dir" |
        grep -vE "${ALLOWED:-^$}" || true)
    if [ -n "$hits" ]; then
        echo "$what:"
        echo "$hits"
        status=1
    fi
}
check platform 'app|clock|themes|schedule' "the platform layer includes the program above it"
check platform/desktop 'app/' "a wallpaper backend includes the app"
check platform/process 'platform/widgets|platform/desktop|platform/wake' "the process's lifetime pieces reach a widget or a backend"
for dir in clock themes schedule; do
    check $dir 'app/' "a logic folder includes the window or the program"
done
ALLOWED='"app/Environment.h"' check app/window 'app/[^/]+"' "the window includes the program around it"
for dir in app/window clock themes schedule; do
    check $dir 'platform/desktop|platform/wake' "the window reaches past the desktop's interface"
done
ALLOWED='/app/Start.cpp:' check app 'platform/desktop' "the program around the window picks a backend"
# The watchers are the program's, started where its lifetime is.
ALLOWED='/app/Program.cpp:' check app 'platform/wake' "the watchers are started outside app/Program"
[ $status -eq 0 ] && echo "layers: 1 passed, 0 failed" || echo "layers: 0 passed, 1 failed"
exit $status
