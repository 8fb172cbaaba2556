#!/usr/bin/env bash
# Tries the real program as a person would, hard and long, on X servers of
# its own, and prints one line per trial for docs/RELIABILITY.md:
#
#   bash tools/stress_under_x.sh [BUILD_DIR] [TRIAL...]
#
# BUILD_DIR defaults to build/ (with the data set in BUILD_DIR/data). Trials,
# all by default, each on a fresh X.Org server on its dummy driver (the display
# really changes mode: 1024x768, with 800x600 among its modes) with openbox:
#
#   signals   full screen, then each ending signal (HUP INT QUIT TERM SEGV ABRT
#             BUS FPE ILL KILL) several times: exit status, mode and cursor after
#   arrows    full screen, all four arrow keys held for the whole show (171 s),
#             then Up held to the end
#   seeks     full screen, Down held 30 s (far below 0), then Up held to the
#             end and on (far past the end)
#   minimise  windowed, fifty minimise and restore cycles: drawing stops and
#             comes back each time
#   resize    windowed, a storm of 300 resizes, 1x1 to 1600x1200
#   focus     full screen, left (another window takes the focus) and re-entered
#             twenty times: the desktop's mode while away, 800x600 full screen
#             with the cursor hidden when back, drawing going on
#
# Every trial ends with the program's exit status and checks that the display
# is in its own mode (1024x768) with the cursor showing. Needs Xorg with the
# dummy driver, openbox, xdotool, xrandr, xmessage and python3 (packages.txt).
# Exit status: 0 when every trial passed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
trials=("$@")
[ ${#trials[@]} -eq 0 ] && trials=(signals arrows seeks minimise resize focus)
build=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/vantrel-stress.XXXXXX)
failures=0

# ---------------------------------------------------------------------------
# X servers

xserver_pid=
wm_pid=
show_pid=
other_pid=

start_x() {
    Xorg -displayfd 9 -config "$root/tests/support/xorg_dummy.conf" -logfile "$work/xorg.log" -nolisten tcp \
        -noreset -novtswitch -sharevts 9>"$work/display" >/dev/null 2>&1 &
    xserver_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -1 "$work/display")"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    sleep 0.5
}

stop_x() {
    [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null && wait "$other_pid" 2>/dev/null
    [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null && wait "$show_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xserver_pid" ] && kill "$xserver_pid" 2>/dev/null && wait "$xserver_pid" 2>/dev/null
    other_pid= show_pid= wm_pid= xserver_pid=
    rm -f "$work/display"
}
trap 'stop_x; rm -rf "$work"' EXIT

mode() { xrandr --current 2>/dev/null | sed -n 's/.*current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }

# wait_mode MODE: up to 10 s for the display to be in MODE; the mode then in
# $m, and the tenths of a second it took added to $waited.
wait_mode() {
    local i
    for i in $(seq 100); do
        m=$(mode)
        [ "$m" = "$1" ] && break
        sleep 0.1
    done
    waited=$((waited + i))
    [ "$i" -gt "$slowest" ] && slowest=$i
}

# "hidden" or "visible": the cursor's image where the pointer is (XFixes).
cursor() {
    xdotool mousemove "${1:-400}" "${2:-300}"
    sleep 0.3
    python3 - <<'EOF'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
xfixes = ctypes.CDLL("libXfixes.so.3")
class Image(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]
x11.XOpenDisplay.restype = ctypes.c_void_p
xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(Image)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
image = xfixes.XFixesGetCursorImage(display).contents
seen = any((image.pixels[i] >> 24) & 0xff for i in range(image.width * image.height))
print("visible" if seen else "hidden")
EOF
}

# ---------------------------------------------------------------------------
# The show

frames() { awk '/^vantrel: frame /{n++} END{print n+0}' "$work/show.err" 2>/dev/null || echo 0; }
last_ms() { grep '^vantrel: frame ' "$work/show.err" 2>/dev/null | tail -1 | awk '{print $5}'; }

find_dialog() {
    for _ in $(seq 200); do
        for w in $(xdotool search --onlyvisible --classname vantrel 2>/dev/null); do
            if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q vantrel-startup; then
                echo "$w"
                return
            fi
        done
        sleep 0.1
    done
}

# start_show full|window: the show past its dialog, drawing; its window in $window.
start_show() {
    window=
    (cd "$build" && exec env --default-signal=INT,QUIT VANTREL_TRACE_FRAMES=1 ./vantrel \
        >"$work/show.out" 2>"$work/show.err") &
    show_pid=$!
    local dialog x y width height
    dialog=$(find_dialog)
    [ -z "$dialog" ] && return 1
    eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/local /')"
    x=$((X + WIDTH * 303 / 329))
    if [ "$1" = full ]; then
        xdotool mousemove "$x" $((Y + HEIGHT * 7 / 113)) click 1
        sleep 0.3
    fi
    xdotool mousemove "$x" $((Y + HEIGHT * 43 / 113)) click 1
    for _ in $(seq 300); do
        [ "$(frames)" -gt 0 ] && break
        sleep 0.1
    done
    window=$(xdotool search --name '^Vantrel Engine$' | head -1)
}

# wait_frames N SECONDS: true once more than N frames were shown.
wait_frames() {
    local i
    for i in $(seq $(($2 * 10))); do
        [ "$(frames)" -gt "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# wait_quiet SECONDS: true once no frame came for one second.
wait_quiet() {
    local last now quiet=0 i
    last=$(frames)
    for i in $(seq $(($1 * 10))); do
        sleep 0.1
        now=$(frames)
        if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
        [ $quiet -ge 10 ] && return 0
    done
    return 1
}

# end_show: Escape held until the show ends; its exit status in $status.
end_show() {
    if kill -0 "$show_pid" 2>/dev/null; then
        xdotool windowactivate "$window" 2>/dev/null
        xdotool keydown Escape
        for _ in $(seq 200); do
            kill -0 "$show_pid" 2>/dev/null || break
            sleep 0.1
        done
        xdotool keyup Escape
    fi
    wait_exit
}

# wait_exit [SECONDS]: the exit status in $status, "hung" (and the show
# killed) on timeout.
wait_exit() {
    for _ in $(seq $((${1:-20} * 10))); do
        kill -0 "$show_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$show_pid" 2>/dev/null; then
        kill -KILL "$show_pid"
        wait "$show_pid" 2>/dev/null
        show_pid=
        status=hung
        return
    fi
    wait "$show_pid"
    status=$?
    show_pid=
}

# after: the display's mode and the cursor once the show is gone.
after() {
    local m
    for _ in $(seq 100); do
        m=$(mode)
        [ "$m" = 1024x768 ] && break
        sleep 0.1
    done
    echo "mode $m, cursor $(cursor 400 300)"
}

report() { # trial count result [ok|FAIL]
    printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"
    [ "$4" = ok ] || failures=$((failures + 1))
}

restored() { [ "$1" = "mode 1024x768, cursor visible" ]; }

# ---------------------------------------------------------------------------
# Trials

trial_signals() {
    local signal rounds=3 i end expected bad=0 summary=
    for signal in HUP INT QUIT TERM SEGV ABRT BUS FPE ILL KILL; do
        expected=$((128 + $(kill -l "$signal")))
        for i in $(seq $rounds); do
            start_x
            start_show full
            sleep 1
            [ "$(mode)" = 800x600 ] || bad=$((bad + 1))
            kill -"$signal" "$show_pid"
            wait_exit 20
            end=$(after)
            if [ "$status" != "$expected" ] || ! restored "$end"; then
                bad=$((bad + 1))
                summary+=" $signal: status $status, $end;"
            fi
            stop_x
        done
    done
    report "full screen, each of HUP INT QUIT TERM SEGV ABRT BUS FPE ILL KILL" \
        "$rounds each, 30 runs" \
        "${summary:-every run died of its signal (status 128+N) with the display back at 1024x768 and the cursor showing}" \
        "$([ $bad -eq 0 ] && echo ok || echo FAIL)"
}

trial_arrows() {
    start_x
    local before end result
    start_show full
    xdotool windowactivate "$window"
    before=$(frames)
    xdotool keydown Left keydown Right keydown Up keydown Down
    sleep 171
    local running=no
    kill -0 "$show_pid" 2>/dev/null && running=yes
    local drawn=$(($(frames) - before)) at
    at=$(last_ms)
    xdotool keyup Left keyup Right keyup Down
    # Up alone runs the show to its end.
    wait_exit 120
    xdotool keyup Up
    end=$(after)
    result="running after 171 s: $running; $drawn frames drawn while held, the last at $at ms; then Up held: exit $status; $end"
    report "full screen, all four arrows held for the whole show (171 s), then Up alone" \
        "1 run, $drawn frames" "$result" \
        "$([ "$running" = yes ] && [ "$status" = 0 ] && restored "$end" && echo ok || echo FAIL)"
    stop_x
}

trial_seeks() {
    start_x
    local end lowest
    start_show full
    xdotool windowactivate "$window"
    xdotool keydown Down
    sleep 30
    xdotool keyup Down
    lowest=$(grep '^vantrel: frame ' "$work/show.err" | awk '{print $5}' | sort -n | head -1)
    local running=no
    kill -0 "$show_pid" 2>/dev/null && running=yes
    local seen_before=$(frames)
    wait_frames "$seen_before" 10 || running="$running, but no frame after"
    xdotool keydown Up
    wait_exit 120
    xdotool keyup Up
    end=$(after)
    report "full screen, Down held 30 s (5 s back per frame), then Up held past the end" \
        "1 run, $(frames) frames" \
        "lowest time drawn $lowest ms; running after: $running; Up: exit $status at $(last_ms) ms; $end" \
        "$(echo "$running" | grep -q '^yes$' && [ "$status" = 0 ] && restored "$end" && echo ok || echo FAIL)"
    stop_x
}

trial_minimise() {
    start_x
    local i bad=0 end
    start_show window
    for i in $(seq 50); do
        xdotool windowminimize "$window"
        wait_quiet 20 || bad=$((bad + 1))
        local asleep
        asleep=$(frames)
        sleep 0.5
        [ "$(frames)" = "$asleep" ] || bad=$((bad + 1))
        xdotool windowactivate "$window"
        wait_frames "$(frames)" 20 || bad=$((bad + 1))
    done
    end_show
    end=$(after)
    report "windowed, minimise and restore (openbox)" "50 cycles, $(frames) frames" \
        "$bad cycles went wrong (drew while minimised or did not resume); exit $status; $end" \
        "$([ $bad -eq 0 ] && [ "$status" = 0 ] && restored "$end" && echo ok || echo FAIL)"
    stop_x
}

trial_resize() {
    start_x
    local i bad=0 end before
    start_show window
    for i in $(seq 300); do
        xdotool windowsize "$window" $((1 + RANDOM % 1600)) $((1 + RANDOM % 1200))
        [ $((i % 50)) -eq 0 ] && sleep 0.2
    done
    xdotool windowsize "$window" 800 600
    before=$(frames)
    wait_frames "$before" 20 || bad=1
    local running=no
    kill -0 "$show_pid" 2>/dev/null && running=yes
    end_show
    end=$(after)
    report "windowed, a storm of resizes (1x1 to 1600x1200, openbox)" "300 resizes" \
        "running after: $running, drawing after: $([ $bad -eq 0 ] && echo yes || echo no); exit $status; $end" \
        "$([ $bad -eq 0 ] && [ "$running" = yes ] && [ "$status" = 0 ] && restored "$end" && echo ok || echo FAIL)"
    stop_x
}

trial_focus() {
    start_x
    local other i bad=0 end notes= m waited=0 slowest=0
    start_show full
    xmessage -title "Another program" -geometry +100+100 "Another program" >/dev/null 2>&1 &
    other_pid=$!
    for _ in $(seq 100); do
        other=$(xdotool search --onlyvisible --name '^Another program$' 2>/dev/null | head -1)
        [ -n "$other" ] && break
        sleep 0.1
    done
    xdotool windowactivate "$window"
    sleep 1
    for i in $(seq 20); do
        xdotool windowactivate "$other"
        local away back hidden shown
        wait_mode 1024x768
        away=$m
        shown=$(cursor 400 300)
        sleep 1 # a person takes a moment to come back
        xdotool windowactivate "$window"
        wait_mode 800x600
        back=$m
        hidden=$(cursor 400 300)
        local geometry
        geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x","y" "w"x"h}')
        wait_frames "$(frames)" 20 || { bad=$((bad + 1)); notes+=" $i: no frames;"; }
        if [ "$away" != 1024x768 ] || [ "$shown" != visible ] || [ "$back" != 800x600 ] ||
            [ "$hidden" != hidden ] || [ "$geometry" != "0,0 800x600" ]; then
            bad=$((bad + 1))
            notes+=" $i: away $away $shown, back $back $hidden $geometry;"
        fi
        sleep 1 # a person looks at the show a moment before leaving again
    done
    local timing="each mode switch seen within $((waited * 100 / 40)) ms on average, the slowest $((slowest * 100)) ms (polled every 0.1 s)"
    kill "$other_pid" && wait "$other_pid" 2>/dev/null
    other_pid=
    end_show
    end=$(after)
    report "full screen, left for another window and re-entered (openbox)" "20 cycles" \
        "${notes:-every cycle: 1024x768 and the cursor showing while away, 800x600 at 0,0 with the cursor hidden and frames coming when back}; $timing; exit $status; $end" \
        "$([ $bad -eq 0 ] && [ "$status" = 0 ] && restored "$end" && echo ok || echo FAIL)"
    stop_x
}

echo "| trial | how often | what happened | verdict |"
echo "|---|---|---|---|"
for trial in "${trials[@]}"; do
    "trial_$trial"
done
exit $((failures > 0))
