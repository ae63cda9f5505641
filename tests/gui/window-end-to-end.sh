#!/usr/bin/env bash
# The built Standalone in a virtual X server, driven by real pointer clicks: the gear shows the
# options panel (the room dims), a click on the panel hides it, the header logo shows the red
# about card. Screenshots of the whole screen are checked at points of the window.
#
#     window-end-to-end.sh <Standalone executable>
set -euo pipefail
app="$1"
work="$(mktemp -d)"
display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display"; exit 1; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app_pid=""
cleanup() { [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

HOME="$work" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
window="$(xdotool search --sync --onlyvisible --name '^Orvalune$' | head -1)"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The editor fills the bottom of the window's content, inside a one-pixel border.
left=$((X + 1))
top=$((Y + HEIGHT - 401))

click() { xdotool mousemove "$((left + $1))" "$((top + $2))" click 1; sleep 0.7; }
# Red, green and blue of the screen at a point of the editor, as "r g b" from 0 to 255.
pixel() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "1x1+$((left + $1))+$((top + $2))" -depth 8 txt:- \
        | sed -n 2p | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
brightness() { local r g b; read -r r g b <<<"$(pixel "$1" "$2")"; echo $(((r + g + b) / 3)); }
fail() { echo "FAILED: $*"; exit 1; }

room_before="$(brightness 440 250)"
header="$(brightness 300 15)"
[ "$header" -lt 10 ] || fail "the window's header is not where it should be ($header)"

click 545 16 # the gear
room_dimmed="$(brightness 440 250)"
[ "$room_dimmed" -lt "$room_before" ] || fail "the gear did not show the options panel ($room_before -> $room_dimmed)"

click 440 250 # on the panel: hides it
[ "$(brightness 440 250)" -eq "$room_before" ] || fail "a click on the options panel did not hide it"

click 100 15 # the header logo
read -r r g b <<<"$(pixel 200 200)"
[ "$r" -gt $((g + 60)) ] && [ "$r" -gt $((b + 60)) ] || fail "the logo did not show the red about card ($r $g $b)"

click 5 5 # anywhere but the link: hides it
[ "$(brightness 440 250)" -eq "$room_before" ] || fail "a click beside the card did not hide it"
echo "window end-to-end: passed"
