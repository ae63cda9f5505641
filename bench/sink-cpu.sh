#!/usr/bin/env bash
# The live sink's CPU at 48 kHz and quantum 1024, as a share of one core, for 7.1 and 7.1.4:
# on a PipeWire of its own (dummy driver, no session manager), pw-cat plays SECONDS of noise
# into `orvalune sink`, whose summary on SIGTERM gives the time its blocks took over the audio
# they rendered. The layouts alternate for ROUNDS rounds; the medians are printed.
#   bench/sink-cpu.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-20}
rounds=${3:-3}
work=$(mktemp -d)
pids=()
clean_up() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap clean_up EXIT

mkdir -p "$work/config" "$work/home"
cat > "$work/config/pipewire.conf" <<'CONF'
context.properties = { core.daemon = true core.name = pipewire-0 default.clock.rate = 48000
                       default.clock.quantum = 1024 default.clock.min-quantum = 1024 support.dbus = false }
context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert support.* = support/libspa-support }
context.modules = [ { name = libpipewire-module-protocol-native } { name = libpipewire-module-access }
                    { name = libpipewire-module-metadata } { name = libpipewire-module-client-node }
                    { name = libpipewire-module-adapter } { name = libpipewire-module-link-factory }
                    { name = libpipewire-module-spa-node-factory } ]
context.objects = [ { factory = spa-node-factory
                      args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } } ]
CONF
export XDG_RUNTIME_DIR="$work" PIPEWIRE_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/home"
PIPEWIRE_CONFIG_DIR="$work/config" pipewire > "$work/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do pw-cli info 0 > /dev/null 2>&1 && break; sleep 0.1; done
# pw-cat asks for a larger quantum than 1024; the graph is held at 1024.
pw-metadata -n settings 0 clock.force-quantum 1024 > /dev/null

node_id() { pw-dump | python3 -c "import json,sys; print(next(o['id'] for o in json.load(sys.stdin) if o['type'].endswith('Node') and o['info']['props'].get('node.name') == sys.argv[1]))" "$1"; }

# Prints the sink's "CPU X % of a core (Y us per block)" for one layout.
measure() {
    local layout=$1 channels positions sink player
    "$build/orvalune" sink --layout "$layout" > /dev/null 2> "$work/sink.log" &
    sink=$!
    for _ in $(seq 100); do pw-link -i 2>/dev/null | grep -q "^orvalune-sink-$layout:playback_" && break; sleep 0.1; done
    sleep 0.5
    positions=$(pw-link -i | sed -n "s/^orvalune-sink-$layout:playback_//p" | paste -sd, -)
    channels=$(echo "$positions" | tr , '\n' | wc -l)
    python3 -c "
import random, struct, wave, sys
channels, seconds = int(sys.argv[2]), int(sys.argv[3])
w = wave.open(sys.argv[1], 'wb'); w.setnchannels(channels); w.setsampwidth(2); w.setframerate(48000)
random.seed(1); block = b''.join(struct.pack('<h', int(random.gauss(0, 3000))) for _ in range(48000 * channels))
w.writeframes(block * seconds); w.close()" "$work/noise.wav" "$channels" "$seconds"
    pw-cat --playback --target 0 --channel-map "$positions" -P '{ node.name = bench-player }' "$work/noise.wav" &
    player=$!
    for _ in $(seq 100); do node_id bench-player > /dev/null 2>&1 && break; sleep 0.1; done
    pw-cli set-param "$(node_id bench-player)" PortConfig "{ \"direction\": \"Output\", \"mode\": \"dsp\", \"format\": { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", \"format\": \"F32P\", \"rate\": 48000, \"channels\": $channels, \"position\": [ \"${positions//,/\", \"}\" ] } }" > /dev/null
    sleep 0.5
    for position in ${positions//,/ }; do pw-link "bench-player:output_$position" "orvalune-sink-$layout:playback_$position"; done
    wait "$player" || true
    kill -TERM "$sink"
    wait "$sink" || true
    grep '^orvalune sink: stopped after' "$work/sink.log" | grep -o 'quantum [0-9]*, .*CPU [0-9.]* % of a core ([0-9.]* us per block)' \
        | sed 's/ ([0-9]* silent while preparing), [0-9]* samples clipped//' || echo "no summary: $(cat "$work/sink.log")"
}

declare -A results
for round in $(seq "$rounds"); do
    for layout in 7.1 7.1.4; do
        line=$(measure "$layout")
        echo "round $round, $layout: $line"
        results[$layout]+="$(echo "$line" | sed -n 's/.*CPU \([0-9.]*\) %.*/\1/p') "
    done
done
for layout in 7.1 7.1.4; do
    echo "$layout median: $(echo "${results[$layout]}" | tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') % of one core"
done
