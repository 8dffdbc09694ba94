#!/usr/bin/env bash
# Ardour 7 (Debian's, driven headless through ardour7-lua on its dummy backend) with the built
# VST3: a recipe chosen through the host and two parameters edited on top of it must read back
# as the host set them, in the running session and after saving and reopening it.
# Usage: ardour-roundtrip.sh path/to/Brewlinger.vst3. Exits 77 (skipped) without Ardour.
set -euo pipefail

bundle=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua >/dev/null || { echo "ardour7-lua is not installed"; exit 77; }
scanner=/usr/lib/ardour7/ardour-vst3-scanner

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
export BREWLINGER_SESSION=$work/roundtrip
export BREWLINGER_PLUGIN_ID=ABCDEF019182FAEB5468766C4272776C
export BREWLINGER_RECIPE="Final Pour"
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/"

# Ardour indexes VST3 bundles with its scanner and trusts an index only when it is newer than
# the bundle it describes.
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$HOME/.vst3/Brewlinger.vst3"
sleep 1
touch "$HOME"/.cache/ardour7/vst/*.v3i

cd "$work"
saved=$(ardour7-lua "$here/save-session.lua" 2>&1 | grep -E '^(recipe|edited) ' || true)
reopened=$(ardour7-lua "$here/reopen-session.lua" 2>&1 | grep -E '^reopened ' || true)
printf '%s\n%s\n' "$saved" "$reopened"

# "Final Pour": Mix 1, Step 1 BOTH (3 of 9), Percolate 1; the edits: Mix 0.9, Step 1 STUTTER (6 of 9).
expect() {
    local tag=$1 mix=$2 step1=$3 percolate=$4
    if ! printf '%s\n%s\n' "$saved" "$reopened" | grep -qx "$tag mix=$mix step1=$step1 percolate=$percolate"; then
        echo "FAIL: expected the host to read $tag mix=$mix step1=$step1 percolate=$percolate"
        exit 1
    fi
}
expect recipe 1.000000 0.333333 1.000000
expect edited 0.900000 0.666667 1.000000
expect reopened 0.900000 0.666667 1.000000
echo "the host reads the recipe, the edits, and the edits again after reopening"
