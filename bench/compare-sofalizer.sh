#!/usr/bin/env bash
# Compares the throughput of `orvalune render` with FFmpeg's generic `sofalizer` filter
# (type=freq, one thread) on the same generated 60-second 7.1.4 file (12 channels of independent
# pink noise, 48 kHz, 24 bits) and the same SOFA files, and reports the peak memory of a render
# with the built-in responses.
#
#   bench/compare-sofalizer.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default: build) holds the `orvalune` program and bench/orvalune_synthetic_sofa;
# RUNS (default: 5) is the number of timed runs per program and set, alternating between the
# two programs. Needs ffmpeg (Debian package "ffmpeg") and GNU time (package "time").
# Figures are x-realtime: 60 s of audio divided by the time a run took, as wall-clock time and
# as CPU time (user + system); CPU time is steadier on a busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-5}
orvalune=$build_dir/orvalune
sofa_writer=$build_dir/bench/orvalune_synthetic_sofa
seconds=60
rate=48000

for tool in ffmpeg /usr/bin/time "$orvalune" "$sofa_writer"; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare-sofalizer: $tool not found (install ffmpeg and time; build orvalune and orvalune_synthetic_sofa)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvalune-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Generating $seconds s of 12-channel pink noise at $rate Hz and a synthetic 51200-tap SOFA set..."
noise_inputs=()
for channel in $(seq 1 12); do
    noise_inputs+=(-f lavfi -i "anoisesrc=color=pink:sample_rate=$rate:duration=$seconds:amplitude=0.1:seed=$channel")
done
# FFmpeg 5.1 has no "7.1.4" layout name; this one carries the same channels in the same order
# as orvalune's layout 21 (L R C Lfe Ls Rs Sl Sr Tl Tr Tls Trs), and so does the WAV channel mask.
ffmpeg -nostdin -hide_banner -loglevel error "${noise_inputs[@]}" \
    -filter_complex "join=inputs=12:channel_layout=FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR" \
    -c:a pcm_s24le "$work/input.wav"
"$sofa_writer" "$work/synthetic-51200.sofa" 51200 "$rate"

# Runs the given command and leaves "wall cpu" seconds in $work/time; a failing run stops the script.
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time.raw" "$@" >/dev/null
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time.raw" > "$work/time"
}

run_orvalune() {
    timed "$orvalune" render "$work/input.wav" "$work/orvalune.wav" --sofa "$1" --force --quiet
}

run_sofalizer() {
    timed ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -filter_threads 1 -i "$work/input.wav" \
        -af "sofalizer=sofa=$1:type=freq" -c:a pcm_s24le -y "$work/sofalizer.wav"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

compare() {
    local name=$1 sofa=$2
    : > "$work/results"
    echo
    echo "== $name: $sofa"
    echo "   orvalune:  $orvalune render INPUT OUT.wav --sofa SOFA --force --quiet"
    echo "   sofalizer: ffmpeg -threads 1 -filter_threads 1 -i INPUT -af sofalizer=sofa=SOFA:type=freq -c:a pcm_s24le OUT.wav"
    printf "   %-4s %22s %22s\n" run "orvalune wall/cpu (s)" "sofalizer wall/cpu (s)"
    for run in $(seq 1 "$runs"); do
        # Alternate which program goes first, so that neither always meets a warm or cold cache.
        if (( run % 2 )); then
            run_orvalune "$sofa"; read -r ow oc < "$work/time"
            run_sofalizer "$sofa"; read -r sw sc < "$work/time"
        else
            run_sofalizer "$sofa"; read -r sw sc < "$work/time"
            run_orvalune "$sofa"; read -r ow oc < "$work/time"
        fi
        printf "   %-4s %10s / %-10s %10s / %-10s\n" "$run" "$ow" "$oc" "$sw" "$sc"
        echo "$ow $oc $sw $sc" >> "$work/results"
    done

    local column
    for column in 1 2 3 4; do
        awk -v c="$column" -v s="$seconds" '{ print s / $c }' "$work/results" | median > "$work/median$column"
    done
    local wall_ratio cpu_ratio
    wall_ratio=$(awk '{ print $3 / $1 }' "$work/results" | median)
    cpu_ratio=$(awk '{ print $4 / $2 }' "$work/results" | median)
    printf "   x-realtime (median)  orvalune: wall %.1fx, cpu %.1fx   sofalizer: wall %.1fx, cpu %.1fx\n" \
        "$(cat "$work/median1")" "$(cat "$work/median2")" "$(cat "$work/median3")" "$(cat "$work/median4")"
    printf "   orvalune / sofalizer throughput (median of per-run ratios): wall %.2fx, cpu %.2fx\n" "$wall_ratio" "$cpu_ratio"
}

compare "KU 100 (2354 measurements, 128 taps)" "$PWD/resources/hrir/HRIR_L2354.sofa"
compare "synthetic (74 measurements, 51200 taps)" "$work/synthetic-51200.sofa"

echo
/usr/bin/time -f "%M" -o "$work/rss" "$orvalune" render "$work/input.wav" "$work/builtin.wav" --force --quiet
awk '{ printf "Peak resident memory of a render with the built-in responses: %.1f MB\n", $1 / 1024 }' "$work/rss"
