# The clock over the user's wallpaper on a real desktop: the test captures
# the desktop before the start, then while the clock is up checks that inside
# the clock's rectangle the screen is Kuvelo's own --render of the same
# minute over the same picture, and that outside it the screen still agrees
# with the desktop before. The desktop scales the user's picture with its own
# filter and Kuvelo with its Lanczos one, so outside the two agree within a small mean
# error (OVER_TOLERANCE, normalised: the desktops measured 0.001 to 0.008,
# where another style, picture or colour is well above 0.02); a picture the
# desktop shifted or scaled again shows inside, where the clock must match
# exactly. Source after lib.sh.

OVER_TOLERANCE=${OVER_TOLERANCE:-0.02}

# A photograph's worth of detail, the same in every run.
make_photo() { /usr/bin/convert -size "$2" -seed 7 plasma:tomato-steelblue -blur 0x1 "$1"; }

# render_over PICTURE STYLE WxH HH:MM OUT: Kuvelo's own picture of the minute.
render_over() {
    (cd "$PROGRAM_DIR" && ./kuvelo --render "$5" --over "$1" --style "$2" --size "$3" --time "$4") ||
        fail "--render --over failed"
    (cd "$PROGRAM_DIR" && ./kuvelo --render "$WORK/plain-clock.bmp" --time "$4") || fail "--render failed"
    local size w h sw sh
    size=$(/usr/bin/convert "$WORK/plain-clock.bmp" -format '%w %h' info:)
    w=${size% *} h=${size#* }
    sw=${3%x*} sh=${3#*x}
    OVER_RECT="${w}x${h}+$(((sw - w) / 2))+$(((sh - h) / 2))"
}

# over_agrees SHOT BEFORE RENDER [REGION]: the clock's rectangle (OVER_RECT,
# from render_over) of SHOT is RENDER's exactly; the rest of SHOT, within
# REGION (WxH+X+Y; default all), agrees with BEFORE.
over_agrees() {
    local shot=$1 before=$2 render=$3 region=${4:-}
    /usr/bin/convert "$shot" -crop "$OVER_RECT" +repage "$WORK/over-in-shot.png"
    /usr/bin/convert "$render" -crop "$OVER_RECT" +repage "$WORK/over-in-render.png"
    [ "$(/usr/bin/compare -metric AE "$WORK/over-in-shot.png" "$WORK/over-in-render.png" null: 2>&1)" = 0 ] || return 1
    local w=${OVER_RECT%%x*} rest=${OVER_RECT#*x}
    local h=${rest%%+*} x=${rest#*+}
    local y=${x#*+}
    x=${x%%+*}
    local box="rectangle $x,$y $((x + w - 1)),$((y + h - 1))"
    local image
    for image in shot before; do
        local from=$shot
        [ "$image" = before ] && from=$before
        /usr/bin/convert "$from" -fill black -draw "$box" ${region:+-crop "$region" +repage} "$WORK/over-out-$image.png"
    done
    local error
    error=$(/usr/bin/compare -metric MAE "$WORK/over-out-shot.png" "$WORK/over-out-before.png" null: 2>&1 |
        sed -n 's/.*(\(.*\)).*/\1/p')
    OVER_ERROR=$error
    [ -n "$error" ] && awk -v e="$error" -v t="$OVER_TOLERANCE" 'BEGIN { exit !(e <= t) }'
}

# masked IN OUT: IN with every clock's rectangle (the WxH+X+Y of the array
# clocks) painted black, so that what lies outside the clocks compares.
masked() {
    local args=() at
    for at in "${clocks[@]}"; do
        local size=${at%%+*} pos=${at#*+}
        local x=${pos%+*} y=${pos#*+}
        args+=(-draw "rectangle $x,$y $((x + ${size%x*} - 1)),$((y + ${size#*x} - 1))")
    done
    /usr/bin/convert "$1" -fill black "${args[@]}" "$2"
}
