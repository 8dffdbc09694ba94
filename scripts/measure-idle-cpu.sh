#!/usr/bin/env bash
# What the Standalone app costs while nobody touches it: its window open on a virtual display,
# its audio running on a JACK server of its own (dummy driver, 48 kHz, 256-frame periods), on
# its first run (a home of its own). Prints the app's CPU time over the measured stretch as a
# share of one core, next to what the smallest JACK client (jack_metro) costs on the same server:
# the part of the app's figure that any JACK client pays for being woken every period.
# Usage: scripts/measure-idle-cpu.sh [APP] [SECONDS]
set -euo pipefail
app=${1:-build/Brewlinger_artefacts/Release/Standalone/Brewlinger}
seconds=${2:-30}
work=$(mktemp -d)
server=idle-cpu-$$
cleanup() { kill "${app_pid:-}" "${jack_pid:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

export HOME=$work JACK_DEFAULT_SERVER=$server
jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jack_pid=$!
sleep 2
xvfb-run -a -s "-screen 0 1920x1200x24" "$app" >/dev/null 2>&1 &
sleep 8 # start-up, JACK connection, first paint
app_pid=$(pgrep -n -f "^$app\$" || pgrep -n -x Brewlinger)

# CPU share of one core that process $1 uses over the measured stretch.
cpu_share() {
    local pid=$1 before after
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

echo "idle app, window open, audio running: $(cpu_share "$app_pid") % of a core over $seconds s"
kill "$app_pid"
jack_metro --bpm 120 >/dev/null 2>&1 &
metro_pid=$!
sleep 2
echo "jack_metro on the same server: $(cpu_share "$metro_pid") % of a core over $seconds s"
kill "$metro_pid"
