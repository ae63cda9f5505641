#!/usr/bin/env bash
# The built Standalone in a virtual X server, driven by real pointer clicks and keys: the gear
# shows the options panel (the room dims), a click on the panel hides it, the header logo shows
# the red about card. Then an input configuration and the LFE low-pass are chosen in the
# panel's lists, a click on a speaker icon solos it, the Standalone is closed with its own close button, its settings file must
# hold the choices, and a second start must show them. Screenshots of the whole screen are
# checked at points and areas of the window.
#
# Every step waits for what it needs to see on the screen, however long a busy machine takes
# to show it, up to a generous limit; none waits for a fixed time.
#
#     window-end-to-end.sh <Standalone executable>
set -euo pipefail
app="$1"
work="$(mktemp -d)"
limit=60 # seconds any one wait may take before the step counts as failed
xvfb=""
app_pid=""
cleanup() { [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Runs a command until it succeeds: wait_for DESCRIPTION COMMAND [ARGUMENTS...]. After `limit`
# seconds the step fails with the description.
wait_for() {
    local what="$1" deadline=$((SECONDS + limit))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what"
        sleep 0.05
    done
}

# Never display :0: JUCE connects a process started without DISPLAY there, as every other test
# runs, and a test sharing this server would lose its connection and die when the server stops.
# Each number is tried in turn; the server gives up on one that another server holds, or takes
# at the same moment, and writes the number once it accepts connections.
display_written_or_refused() { grep -qsx '[0-9][0-9]*' "$work/display" || ! kill -0 "$xvfb" 2>/dev/null; }
for number in $(seq 1 99); do
    : >"$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    wait_for "the X server did not start on :$number" display_written_or_refused
    grep -qsx "$number" "$work/display" && break
    xvfb=""
done
[ -n "$xvfb" ] || fail "no display from :1 to :99 was free: $(cat "$work/xvfb.log")"
export DISPLAY=":$number"

# The editor's top left corner on the screen: it fills the bottom of the window's content,
# inside a one-pixel border.
locate() {
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || return 1
    eval "$geometry"
    left=$((X + 1))
    top=$((Y + HEIGHT - 401))
}
window_shown() {
    kill -0 "$app_pid" 2>/dev/null || fail "the Standalone stopped: $(cat "$work/app.log")"
    window="$(xdotool search --onlyvisible --name '^Orvalune$' 2>/dev/null | head -1)"
    [ -n "$window" ] && locate
}
# Drawn, where it should be, and no longer changing: the header is dark, the room is not.
window_drawn() {
    locate && [ "$(brightness 300 15)" -lt 10 ] && [ "$(brightness 440 250)" -gt 10 ] && screen_still
}
start_app() {
    HOME="$work" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for "the Standalone's window did not appear" window_shown
    wait_for "the window was not drawn with its header where it should be" window_drawn
}

click() { xdotool mousemove "$((left + $1))" "$((top + $2))" click 1; }
screenshot() { import -window root "$1"; }
# Red, green and blue of the screen at a point of the editor, as "r g b" from 0 to 255.
pixel() {
    screenshot "$work/screen.png"
    convert "$work/screen.png" -crop "1x1+$((left + $1))+$((top + $2))" -depth 8 txt:- \
        | sed -n 2p | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
# A part of the editor as a picture file: crop WIDTH HEIGHT X Y FILE.
crop() {
    screenshot "$work/screen.png"
    convert "$work/screen.png" -crop "$1x$2+$((left + $3))+$((top + $4))" +repage "$5"
}
band() { crop 575 108 0 30 "$1"; }       # the band of the options panel that holds the lists
room() { crop 460 340 90 40 "$1"; }      # where the speaker icons are
centre() { crop 24 30 270 168 "$1"; }    # the centre speaker's icon of 5.1
differing_pixels() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
brightness() { local r g b; read -r r g b <<<"$(pixel "$1" "$2")"; echo $(((r + g + b) / 3)); }
# Two screenshots in a row are the same: whatever was being drawn is finished.
screen_still() {
    screenshot "$work/still-1.png"
    screenshot "$work/still-2.png"
    [ "$(compare -metric AE "$work/still-1.png" "$work/still-2.png" null: 2>&1 | cut -d' ' -f1 || true)" = 0 ]
}
# Conditions on the screen for wait_for.
room_dimmer_than() { [ "$(brightness 440 250)" -lt "$1" ]; }
room_as_bright_as() { [ "$(brightness 440 250)" -eq "$1" ]; }
about_card_shown() { local r g b; read -r r g b <<<"$(pixel 200 200)"; [ "$r" -gt $((g + 60)) ] && [ "$r" -gt $((b + 60)) ]; }
# An area now differs from a picture of it in more than a number of pixels: AREA PICTURE PIXELS.
differs_from() { "$1" "$work/now.png" && [ "$(differing_pixels "$2" "$work/now.png")" -gt "$3" ]; }
# An area now matches a picture of it but for fewer than a number of pixels: AREA PICTURE PIXELS.
matches() { "$1" "$work/now.png" && [ "$(differing_pixels "$2" "$work/now.png")" -lt "$3" ]; }
app_stopped() { ! kill -0 "$app_pid" 2>/dev/null; }

start_app

# A list's pop-up is a window of its own: keys go to it only once it is on the screen.
visible_windows() { xdotool search --onlyvisible --name '' | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
windows_at_most() { [ "$(visible_windows)" -le "$1" ]; }
choose_in_list() { # x y keys...
    local before; before="$(visible_windows)"
    click "$1" "$2"
    shift 2
    wait_for "no list popped up" more_windows_than "$before"
    xdotool key "$@"
    wait_for "the list did not close" windows_at_most "$before"
}

room_before="$(brightness 440 250)"

click 545 16 # the gear
wait_for "the gear did not show the options panel (room at $room_before)" room_dimmer_than "$room_before"

click 200 120 # on a free part of the panel, beside the lists: hides it
wait_for "a click on the options panel did not hide it" room_as_bright_as "$room_before"

click 100 15 # the header logo
wait_for "the logo did not show the red about card" about_card_shown

click 5 5 # anywhere but the link: hides it
wait_for "a click beside the card did not hide it" room_as_bright_as "$room_before"
click 545 16 # the gear
wait_for "the gear did not show the options panel again" room_dimmer_than "$room_before"
wait_for "the options panel did not settle" screen_still
band "$work/band-before.png"
# The input list opens on its current item, Mono; four down is "5.1 - L R C Lfe Ls Rs",
# configuration 4. The LFE list opens on "Off".
choose_in_list 300 54 Down Down Down Down Return
wait_for "the input list did not change" differs_from band "$work/band-before.png" 100
wait_for "the options panel did not settle after the input choice" screen_still
band "$work/band-input.png"
choose_in_list 500 114 Down Return
wait_for "the LFE list did not change" differs_from band "$work/band-input.png" 50
wait_for "the options panel did not settle after the choices" screen_still
band "$work/band-chosen.png"

# A click on the centre speaker of 5.1 solos it: every other icon turns to the muted grey, the
# centre's own icon stays as it was.
click 200 120 # hides the panel
wait_for "a click on the options panel did not hide it after the choices" differs_from band "$work/band-chosen.png" 100
wait_for "the room did not settle" screen_still
room "$work/room-5.1.png"
centre "$work/centre-5.1.png"
click 282 183
wait_for "a click on the centre speaker did not solo it" differs_from room "$work/room-5.1.png" 500
wait_for "the room did not settle after the solo" screen_still
centre "$work/centre-solo.png"
[ "$(differing_pixels "$work/centre-5.1.png" "$work/centre-solo.png")" -lt 20 ] || fail "the soloed centre speaker changed its look"

# The Standalone's own close button, at the right end of its title bar; it saves the state.
xdotool mousemove "$((X + WIDTH - 18))" "$((Y + 14))" click 1
wait_for "the close button did not close the Standalone" app_stopped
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
wait_for "the second start does not show the saved choices" matches band "$work/band-chosen.png" 20

# The window can be resized, so its frame may be wider than one pixel: its border on each side
# and its title bar, measured at 100 %.
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(((WIDTH - 575) / 2))
frame_height=$((HEIGHT - 400))
left=$((X + border))
top=$((Y + HEIGHT - border - 400))
click 200 120 # hides the options panel
wait_for "a click on the options panel did not hide it after the restart" differs_from band "$work/band-chosen.png" 100
wait_for "the room did not settle after the restart" screen_still

# The fader follows the hand: a drag from the scale's 0 dB mark to its -20 dB mark sets -20 dB.
# The thumb runs down x 29 of the editor; the marks lie at y 161 (0 dB) and y 264 (-20 dB).
xdotool mousemove "$((left + 29))" "$((top + 161))" mousedown 1
for y in $(seq 166 6 262) 264; do xdotool mousemove "$((left + 29))" "$((top + y))"; done
xdotool mouseup 1
wait_for "the room did not settle after the fader drag" screen_still

# The window grows with its proportions kept, and every click still lands on its control. Sizes
# are asked of the window manager; the editor takes them.
scale_percent=100
at() { echo $(($1 * scale_percent / 100)); }
click_scaled() { click "$(at "$1")" "$(at "$2")"; }
brightness_scaled() { brightness "$(at "$1")" "$(at "$2")"; }
scaled_room_dimmer_than() { [ "$(brightness_scaled 440 250)" -lt "$1" ]; }
scaled_room_as_bright_as() { [ "$(brightness_scaled 440 250)" -eq "$1" ]; }
scaled_about_card_shown() { local r g b; read -r r g b <<<"$(pixel "$(at 200)" "$(at 200)")"; [ "$r" -gt $((g + 60)) ]; }
editor_shot() { crop "$(at 575)" "$(at 400)" 0 0 "$1"; }
edges() { convert "$1" -colorspace gray -edge 1 -format "%[fx:mean*1000]" info:; }
window_wider_than() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -gt "$1" ]
}
resize_to() { # percent
    local before="$WIDTH"
    xdotool windowmove "$window" 0 0 # the whole window stays on the screen
    xdotool windowsize "$window" "$((575 * $1 / 100 + 2 * border))" "$((400 * $1 / 100 + frame_height))"
    wait_for "the window did not grow to $1 %" window_wider_than "$before"
    wait_for "the window did not settle at $1 %" screen_still
    eval "$(xdotool getwindowgeometry --shell "$window")"
    scale_percent=$(((WIDTH - 2 * border) * 100 / 575))
    left=$((X + border))
    top=$((Y + HEIGHT - border - (WIDTH - 2 * border) * 400 / 575))
}

editor_shot "$work/editor-100.png"
for percent in 150 200; do
    resize_to "$percent"
    [ "$scale_percent" -ge $((percent - 2)) ] && [ "$scale_percent" -le $((percent + 2)) ] \
        || fail "the window did not take $percent % (it is at $scale_percent %)"
    before="$(brightness_scaled 440 250)"
    click_scaled 545 16 # the gear
    wait_for "at $percent % the gear did not show the options panel" scaled_room_dimmer_than "$before"
    click_scaled 200 120
    wait_for "at $percent % a click on the options panel did not hide it" scaled_room_as_bright_as "$before"
    click_scaled 100 15 # the header logo
    wait_for "at $percent % the logo did not show the about card" scaled_about_card_shown
    click_scaled 5 5
    wait_for "at $percent % a click beside the card did not hide it" scaled_room_as_bright_as "$before"
done
# At 200 % the pictures are drawn for it: sharper edges than the 100 % window enlarged.
wait_for "the window did not settle at 200 %" screen_still
editor_shot "$work/editor-200.png"
convert "$work/editor-100.png" -resize 200% "$work/enlarged-100.png"
sharp="$(edges "$work/editor-200.png")"
enlarged="$(edges "$work/enlarged-100.png")"
python3 -c "import sys; sys.exit(0 if $sharp > 1.3 * $enlarged else 1)" \
    || fail "the window at 200 % looks enlarged (edges $sharp against $enlarged)"

# The Standalone keeps the fader's -20 dB and the window's size.
xdotool mousemove "$((X + WIDTH - 18))" "$((Y + 14))" click 1
wait_for "the close button did not close the Standalone at 200 %" app_stopped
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
