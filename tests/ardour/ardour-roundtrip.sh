#!/usr/bin/env bash
# Ardour 7 (Debian's, driven headless through ardour7-lua on its dummy backend) with the built
# VST3 and LV2 in turn: a session with a drum track, a recipe chosen through the host and
# parameters edited on top of it through the host, saved, reopened and exported.
# - VST3: the host reads the recipe, the edits, and the edits again after reopening.
# - Both: the export of the saved session, with the recipe's own swing, sounds as brewlinger-render
#   renders the same drums with the same recipe and edits. Ardour plays in 1024-sample cycles and
#   reports its song position rounded to its 1/1920-beat ticks; neither moves the step clock or
#   the output level matching, and the export starts out identical to the render. It is compared
#   by its residual (the energy of the difference relative to the render) and against a render
#   without the edits, which must be clearly further off.
# Usage: ardour-roundtrip.sh BREWLINGER.vst3 BREWLINGER.lv2 BREWLINGER-RENDER.
# Exits 77 (skipped) without Ardour.
set -euo pipefail

vst3=$1
lv2=$2
render=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua >/dev/null || { echo "ardour7-lua is not installed"; exit 77; }
scanner=/usr/lib/ardour7/ardour-vst3-scanner

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
export BREWLINGER_SESSION=$work/roundtrip
export BREWLINGER_RECIPE="Final Pour"
# Not the plug-in's own 120, so a format that lost the host's tempo would show.
export BREWLINGER_TEMPO=96
export LV2_PATH=$HOME/.lv2:/usr/lib/lv2
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7/scripts"
cp -r "$vst3" "$HOME/.vst3/"
cp -r "$lv2" "$HOME/.lv2/"
cp "$here/test-drums.lua" "$HOME/.config/ardour7/scripts/"

# Ardour indexes VST3 bundles with its scanner and trusts an index only when it is newer than
# the bundle it describes.
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$HOME/.vst3/Brewlinger.vst3"
sleep 1
touch "$HOME"/.cache/ardour7/vst/*.v3i

fail() { echo "FAIL ($BREWLINGER_PLUGIN_TYPE): $*" >&2; exit 1; }

# Ardour's own tools sometimes hang or abort, also without any plug-in (seen: an export waiting
# for ever on Ardour's butler thread, about one in six): each run has a time limit and a few
# tries; a run counts when it printed or wrote what it must. An export takes about 4 s.
run_lua() {
    local script=$1 expect=$2 output
    for attempt in 1 2 3; do
        rm -rf "$BREWLINGER_SESSION"
        [ "$script" = "$here/reopen-session.lua" ] && cp -r "$work/saved" "$BREWLINGER_SESSION"
        output=$(timeout 120 ardour7-lua "$script" 2>&1 || true)
        if printf '%s\n' "$output" | grep -q "^$expect "; then
            printf '%s\n' "$output" | grep -E '^(recipe|edited|reopened) ' || true
            return 0
        fi
    done
    fail "ardour7-lua $script did not finish: $output"
}

frames=$((8 * 48000))
export_snapshot() {
    local snapshot=$1 file=$2
    local status
    for attempt in 1 2 3 4; do
        rm -f "$file"
        status=0
        timeout 60 ardour7-export -b float -o "$file" "$work/saved" "$snapshot" >/dev/null 2>&1 || status=$?
        # A file written by an export that then crashed or hung is not trusted.
        if [ "$status" = 0 ] && [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge $((frames * 8)) ]; then return 0; fi
        echo "export of $snapshot ($BREWLINGER_PLUGIN_TYPE), try $attempt: exit status $status" >&2
    done
    fail "Ardour could not export $snapshot"
}

use_format() {
    export BREWLINGER_PLUGIN_TYPE=$1
    if [ "$1" = VST3 ]; then
        export BREWLINGER_PLUGIN_ID=ABCDEF019182FAEB5468766C4272776C
    else
        export BREWLINGER_PLUGIN_ID=https://thornvale.audio/plugins/brewlinger
    fi
}

# Where Ardour placed the drums in an export of the session with the plug-in, in frames after
# where it placed them in the export without it.
drums_offset() {
    echo $(( $(perl "$here/compare-wav.pl" --first-sound "$1") - $(perl "$here/compare-wav.pl" --first-sound "$work/drums.wav") ))
}

residual_db() {
    perl "$here/compare-wav.pl" "$1" "$2" | sed -n 's/.*residual-db \([-0-9.inf]*\).*/\1/p'
}

for format in VST3 LV2; do
    use_format "$format"

    saved=$(run_lua "$here/save-session.lua" edited)
    rm -rf "$work/saved"
    cp -r "$BREWLINGER_SESSION" "$work/saved"
    reopened=$(run_lua "$here/reopen-session.lua" reopened)
    printf '%s\n%s\n' "$saved" "$reopened" | sed "s/^/$format /"

    # "Final Pour": Mix 1, Step 1 BOTH (3 of 9), Percolate 1; the edits: Mix 0.9, Step 1
    # STUTTER (6 of 9). Ardour keeps the values of an LV2 plug-in's parameter properties only
    # as far as it set them itself (it never reads what the plug-in reports, and does not store
    # them in the session), so only the VST3 can be read back through the host.
    if [ "$format" = VST3 ]; then
        for line in "recipe mix=1.000000 step1=0.333333 percolate=1.000000" \
                    "edited mix=0.900000 step1=0.666667 percolate=1.000000" \
                    "reopened mix=0.900000 step1=0.666667 percolate=1.000000"; do
            printf '%s\n%s\n' "$saved" "$reopened" | grep -qx "$line" || fail "expected the host to read $line"
        done
    fi

    # The export of the saved session, and of its "dry" snapshot without the plug-in, which is
    # the drums the plug-in heard. The script could only add a range marker: it becomes the
    # session range, which ardour7-export exports.
    for snapshot in roundtrip dry; do
        sed -i 's|name="range1" \(start="a0" end="a[0-9]*"\) flags="IsRangeMarker"|name="session" \1 flags="IsSessionRange"|' \
            "$work/saved/$snapshot.ardour"
    done
    export_snapshot roundtrip "$work/hosted.wav"
    export_snapshot dry "$work/drums.wav"

    # Ardour's two exports do not always start the drums on the same frame (seen: 16 frames
    # apart); the plug-in heard them where the session with it placed them.
    offset=$(drums_offset "$work/hosted.wav")
    [ "$offset" -gt -4096 ] && [ "$offset" -lt 4096 ] || fail "the exports are $offset frames apart"
    perl "$here/delay-wav.pl" "$work/drums.wav" "$work/heard.wav" "$offset"
    declare "offset_$format=$offset"

    # Step 1 STUTTER is effect 6; the renderer's host plays from the top, as the session does.
    common=(--recipe "$BREWLINGER_RECIPE" --tempo "$BREWLINGER_TEMPO" --set chaos=0 --bits 32f --quiet)
    "$render" process "$work/heard.wav" "$work/rendered.wav" "${common[@]}" --set mix=0.9 --set step1=6
    "$render" process "$work/heard.wav" "$work/unedited.wav" "${common[@]}"
    edited=$(residual_db "$work/hosted.wav" "$work/rendered.wav")
    unedited=$(residual_db "$work/hosted.wav" "$work/unedited.wav")
    echo "$format export against the renderer: residual $edited dB with the edits, $unedited dB without"
    perl -e 'exit (($ARGV[0] <= -18 && $ARGV[1] >= $ARGV[0] + 8) ? 0 : 1)' -- "$edited" "$unedited" \
        || fail "the export does not sound as the renderer renders the recipe with the edits"
    mv "$work/hosted.wav" "$work/hosted-$format.wav"
done

# The same session sounds the same in both formats: the VST3 hears Ardour's song position rounded
# to ticks in every block, the LV2 the position Ardour sends when the transport starts.
# Ardour does not always start the drums on the same frame in two sessions (seen on a busy
# machine); the plug-in then heard them elsewhere in the song, and each format has already been
# held against the renderer at its own offset.
between=$(residual_db "$work/hosted-LV2.wav" "$work/hosted-VST3.wav")
echo "LV2 export against the VST3 export: residual $between dB (drums at frame offsets $offset_LV2 and $offset_VST3)"
if [ "$offset_LV2" = "$offset_VST3" ]; then
    perl -e 'exit ($ARGV[0] <= -30 ? 0 : 1)' -- "$between" || { BREWLINGER_PLUGIN_TYPE=both; fail "the formats sound different"; }
fi
echo "both formats keep the recipe and the edits through saving and reopening, and export them"

# A recipe that rebuilds, chosen through the host with no window open: the session is saved,
# reopened and exported twice. The reopened session captures its first bar and plays the rebuilt
# bar from the third; the export renders it in place as soon as it is captured, so the exports do
# not depend on the machine's load: two exports with the drums on the same frame are identical.
# Ardour sometimes places the drums 16 frames later in one export than in another (seen on a busy
# machine, with or without the plug-in): the capture then takes other samples and the bar is
# rebuilt from them, so each export is held against the renderer fed the drums where that export
# had them. The LV2, which hears no song position from Ardour and counts the song from where the
# transport starts, sounds as the renderer renders it. The VST3's distance from the renderer is
# reported, not required: Ardour tells it the song's start rounded to 1/1920 beat, two samples
# early in the cycle before it, so its capture starts there and the bar rebuilt from it is cut
# differently.
export BREWLINGER_RECIPE="ReSeq: Ghost Relay"
for format in VST3 LV2; do
    use_format "$format"
    run_lua "$here/save-session.lua" edited >/dev/null
    rm -rf "$work/saved"
    cp -r "$BREWLINGER_SESSION" "$work/saved"
    sed -i 's|name="range1" \(start="a0" end="a[0-9]*"\) flags="IsRangeMarker"|name="session" \1 flags="IsSessionRange"|' \
        "$work/saved/roundtrip.ardour"
    offsets=()
    for take in first second; do
        export_snapshot roundtrip "$work/reseq-$take.wav"
        offset=$(drums_offset "$work/reseq-$take.wav")
        offsets+=("$offset")
        perl "$here/delay-wav.pl" "$work/drums.wav" "$work/reseq-heard.wav" "$offset"
        "$render" process "$work/reseq-heard.wav" "$work/reseq-rendered.wav" --recipe "$BREWLINGER_RECIPE" --tempo "$BREWLINGER_TEMPO" \
            --set chaos=0 --set mix=0.9 --set step1=6 --bits 32f --quiet
        rendered=$(residual_db "$work/reseq-$take.wav" "$work/reseq-rendered.wav")
        echo "$format ReSeq export, $take: drums at frame offset $offset; against the renderer: $rendered dB"
        if [ "$format" = LV2 ]; then
            perl -e 'exit ($ARGV[0] <= -40 ? 0 : 1)' -- "$rendered" || fail "the ReSeq export does not sound as the renderer rebuilds the bar"
        fi
    done
    again=$(residual_db "$work/reseq-second.wav" "$work/reseq-first.wav")
    echo "$format ReSeq export: second export against the first: residual $again dB"
    if [ "${offsets[0]}" = "${offsets[1]}" ]; then
        [ "$again" = "-inf" ] || fail "the two ReSeq exports of the same session differ"
    fi
done
