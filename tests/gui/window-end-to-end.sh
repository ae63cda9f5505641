#!/usr/bin/env bash
# The built Standalone in a virtual X server, driven by real pointer clicks and keys: the gear
# shows the options panel (the room dims), a click on the panel hides it, the header logo shows
# the red about card. Then an input configuration and the LFE low-pass are chosen in the
# panel's lists, a click on a speaker icon solos it, the Standalone is closed with its own close button, its settings file must
# hold the choices, and a second start must show them. Screenshots of the whole screen are
# checked at points and areas of the window.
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

start_app() {
    HOME="$work" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    window="$(xdotool search --sync --onlyvisible --name '^Orvalune$' | head -1)"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The editor fills the bottom of the window's content, inside a one-pixel border.
    left=$((X + 1))
    top=$((Y + HEIGHT - 401))
}
start_app

click() { xdotool mousemove "$((left + $1))" "$((top + $2))" click 1; sleep 0.7; }
# Red, green and blue of the screen at a point of the editor, as "r g b" from 0 to 255.
pixel() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "1x1+$((left + $1))+$((top + $2))" -depth 8 txt:- \
        | sed -n 2p | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
# A part of the editor as a picture file: crop WIDTH HEIGHT X Y FILE.
crop() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$1x$2+$((left + $3))+$((top + $4))" +repage "$5"
}
band() { crop 575 108 0 30 "$1"; }       # the band of the options panel that holds the lists
room() { crop 460 340 90 40 "$1"; }      # where the speaker icons are
centre() { crop 24 30 270 168 "$1"; }    # the centre speaker's icon of 5.1
# A list's pop-up is a window of its own: keys go to it only once it is on the screen.
visible_windows() { xdotool search --onlyvisible --name '' | wc -l; }
choose_in_list() { # x y keys...
    local before; before="$(visible_windows)"
    xdotool mousemove "$((left + $1))" "$((top + $2))" click 1
    shift 2
    for _ in $(seq 100); do [ "$(visible_windows)" -gt "$before" ] && break; sleep 0.05; done
    [ "$(visible_windows)" -gt "$before" ] || fail "no list popped up"
    xdotool key "$@"
    for _ in $(seq 100); do [ "$(visible_windows)" -le "$before" ] && break; sleep 0.05; done
    sleep 0.3
}
differing_pixels() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
brightness() { local r g b; read -r r g b <<<"$(pixel "$1" "$2")"; echo $(((r + g + b) / 3)); }
fail() { echo "FAILED: $*"; exit 1; }

room_before="$(brightness 440 250)"
header="$(brightness 300 15)"
[ "$header" -lt 10 ] || fail "the window's header is not where it should be ($header)"

click 545 16 # the gear
room_dimmed="$(brightness 440 250)"
[ "$room_dimmed" -lt "$room_before" ] || fail "the gear did not show the options panel ($room_before -> $room_dimmed)"

click 200 120 # on a free part of the panel, beside the lists: hides it
[ "$(brightness 440 250)" -eq "$room_before" ] || fail "a click on the options panel did not hide it"

click 100 15 # the header logo
read -r r g b <<<"$(pixel 200 200)"
[ "$r" -gt $((g + 60)) ] && [ "$r" -gt $((b + 60)) ] || fail "the logo did not show the red about card ($r $g $b)"

click 5 5 # anywhere but the link: hides it
[ "$(brightness 440 250)" -eq "$room_before" ] || fail "a click beside the card did not hide it"
click 545 16 # the gear
band "$work/band-before.png"
# The input list opens on its current item, Mono; four down is "5.1 - L R C Lfe Ls Rs",
# configuration 4. The LFE list opens on "Off".
choose_in_list 300 54 Down Down Down Down Return
choose_in_list 500 114 Down Return
band "$work/band-chosen.png"
[ "$(differing_pixels "$work/band-before.png" "$work/band-chosen.png")" -gt 100 ] || fail "the lists did not change"

# A click on the centre speaker of 5.1 solos it: every other icon turns to the muted grey, the
# centre's own icon stays as it was.
click 200 120 # hides the panel
room "$work/room-5.1.png"
centre "$work/centre-5.1.png"
click 282 183
room "$work/room-solo.png"
centre "$work/centre-solo.png"
[ "$(differing_pixels "$work/room-5.1.png" "$work/room-solo.png")" -gt 500 ] || fail "a click on the centre speaker did not solo it"
[ "$(differing_pixels "$work/centre-5.1.png" "$work/centre-solo.png")" -lt 20 ] || fail "the soloed centre speaker changed its look"

# The Standalone's own close button, at the right end of its title bar; it saves the state.
xdotool mousemove "$((X + WIDTH - 18))" "$((Y + 14))" click 1
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$app_pid" 2>/dev/null || fail "the close button did not close the Standalone"
app_pid=""

# JUCE keeps the plug-in's state in its own base-64 variant: size, a dot, six bits a character.
state="$(python3 - "$work/.config/Orvalune.settings" <<'PYTHON'
import re, sys
value = re.search(r'name="filterState" val="([^"]*)"', open(sys.argv[1]).read()).group(1)
size, encoded = value.split(".", 1)
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = 0
for i, c in enumerate(encoded):
    bits |= alphabet.index(c) << (6 * i)
print(bits.to_bytes((6 * len(encoded) + 7) // 8, "little")[:int(size)].decode("utf-8", "replace").replace("\0", ""))
PYTHON
)"
grep -q "<inputConfigID>4</inputConfigID>" <<<"$state" || fail "the configuration was not saved: $state"
grep -q "<lfeFilterType>1</lfeFilterType>" <<<"$state" || fail "the LFE low-pass was not saved: $state"

start_app
click 545 16 # the gear
band "$work/band-restored.png"
[ "$(differing_pixels "$work/band-chosen.png" "$work/band-restored.png")" -lt 20 ] \
    || fail "the second start does not show the saved choices"

# The window's frame: its border on each side and its title bar, measured at 100 %.
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(((WIDTH - 575) / 2))
frame_height=$((HEIGHT - 400))
left=$((X + border))
top=$((Y + HEIGHT - border - 400))
click 200 120 # hides the options panel

# The fader follows the hand: a drag from the scale's 0 dB mark to its -20 dB mark sets -20 dB.
# The thumb runs down x 29 of the editor; the marks lie at y 161 (0 dB) and y 264 (-20 dB).
xdotool mousemove "$((left + 29))" "$((top + 161))" mousedown 1
for y in $(seq 166 6 262) 264; do xdotool mousemove "$((left + 29))" "$((top + y))"; sleep 0.02; done
xdotool mouseup 1
sleep 0.5

# The window grows with its proportions kept, and every click still lands on its control. Sizes
# are asked of the window manager; the editor takes them.
resize_to() { # percent
    xdotool windowsize "$window" "$((575 * $1 / 100 + 2 * border))" "$((400 * $1 / 100 + frame_height))"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    scale_percent=$(((WIDTH - 2 * border) * 100 / 575))
    left=$((X + border))
    top=$((Y + HEIGHT - border - (WIDTH - 2 * border) * 400 / 575))
}
at() { echo $(($1 * scale_percent / 100)); }
click_scaled() { xdotool mousemove "$((left + $(at "$1")))" "$((top + $(at "$2")))" click 1; sleep 0.7; }
editor_shot() { import -window root "$work/screen.png"; convert "$work/screen.png" -crop "$((575 * scale_percent / 100))x$((400 * scale_percent / 100))+$left+$top" +repage "$1"; }
edges() { convert "$1" -colorspace gray -edge 1 -format "%[fx:mean*1000]" info:; }

scale_percent=100
editor_shot "$work/editor-100.png"
for percent in 150 200; do
    resize_to "$percent"
    [ "$scale_percent" -ge $((percent - 2)) ] && [ "$scale_percent" -le $((percent + 2)) ] \
        || fail "the window did not take $percent % (it is at $scale_percent %)"
    before="$(brightness "$(at 440)" "$(at 250)")"
    click_scaled 545 16 # the gear
    [ "$(brightness "$(at 440)" "$(at 250)")" -lt "$before" ] || fail "at $percent % the gear did not show the options panel"
    click_scaled 200 120
    [ "$(brightness "$(at 440)" "$(at 250)")" -eq "$before" ] || fail "at $percent % a click on the options panel did not hide it"
    click_scaled 100 15 # the header logo
    read -r r g b <<<"$(pixel "$(at 200)" "$(at 200)")"
    [ "$r" -gt $((g + 60)) ] || fail "at $percent % the logo did not show the about card"
    click_scaled 5 5
done
# At 200 % the pictures are drawn for it: sharper edges than the 100 % window enlarged.
editor_shot "$work/editor-200.png"
convert "$work/editor-100.png" -resize 200% "$work/enlarged-100.png"
sharp="$(edges "$work/editor-200.png")"
enlarged="$(edges "$work/enlarged-100.png")"
python3 -c "import sys; sys.exit(0 if $sharp > 1.3 * $enlarged else 1)" \
    || fail "the window at 200 % looks enlarged (edges $sharp against $enlarged)"

# The Standalone keeps the fader's -20 dB and the window's size.
xdotool mousemove "$((X + WIDTH - 18))" "$((Y + 14))" click 1
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
app_pid=""
state="$(python3 - "$work/.config/Orvalune.settings" <<'PYTHON'
import re, sys
value = re.search(r'name="filterState" val="([^"]*)"', open(sys.argv[1]).read()).group(1)
size, encoded = value.split(".", 1)
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(encoded))
print(bits.to_bytes((6 * len(encoded) + 7) // 8, "little")[:int(size)].decode("utf-8", "replace").replace("\0", ""))
PYTHON
)"
gain="$(sed -E 's/.*<Gain>([^<]*)<.*/\1/' <<<"$state")"
python3 -c "import sys; sys.exit(0 if abs($gain * 100 - 90 + 20) <= 1 else 1)" \
    || fail "a drag from the 0 dB mark to the -20 dB mark set $gain, not -20 dB"
grep -q "<WindowScale>200</WindowScale>" <<<"$state" || fail "the window's size was not saved: $state"
echo "window end-to-end: passed"
