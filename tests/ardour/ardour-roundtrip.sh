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

# The residual of A against B: residual_db [--frames N] A.wav B.wav
residual_db() {
    perl "$here/compare-wav.pl" "$@" | sed -n 's/.*residual-db \([-0-9.inf]*\).*/\1/p'
}

# Ardour does not always start an export on the frame where it started the plug-in's song. Seen
# on a busy machine, in 2 of 38 exports of one session: Ardour rolls first for 272 frames, not 256,
# and from then on tells the plug-in a song frame 16 ahead of the session's transport position,
# from which the test drums are generated. The export then starts either where the plug-in's
# song starts (its drums 16 frames late: the drums' offset) or 16 frames later (its drums where
# they always are, the plug-in's song started 16 frames before the file). The plug-in counts the
# song from where its transport started, the renderer from the file's first frame: each export
# is held against the renderer with the song started where the plug-in's started.
song_starts=(0 16 -16 32 -32)
# The first two bars, before a ReSeq recipe plays the bar it rebuilds: they place the song's
# start (the VST3, which hears the song's start rounded to Ardour's ticks, comes within -43 dB
# there and no nearer than -35 dB with the start 16 frames away).
placing_frames=$((2 * 4 * 60 * 48000 / BREWLINGER_TEMPO))
placed_within_db=-40

# The renderer's version of an export: the dry drums, delayed by where Ardour placed them in
# the export, rendered with the song started `start` frames before the export's first frame.
render_heard() {
    local offset=$1 start=$2 output=$3
    shift 3
    perl "$here/delay-wav.pl" "$work/drums.wav" "$work/heard.wav" $((offset + start))
    "$render" process "$work/heard.wav" "$output" "$@" >/dev/null
    perl "$here/delay-wav.pl" "$output" "$output" $((-start))
}

# Prints "START DB": where the plug-in's song started, the start whose rendered version is
# closest to the export over the first two bars (the export's own first frame when that is
# within -40 dB), and the residual of the whole export against that version, left in OUTPUT.
closest_render() {
    local file=$1 offset=$2 output=$3
    shift 3
    local start db best="" best_start=0
    for start in "${song_starts[@]}"; do
        render_heard "$offset" "$start" "$work/try.wav" "$@"
        db=$(residual_db --frames "$placing_frames" "$file" "$work/try.wav")
        if [ -z "$best" ] || perl -e 'exit ($ARGV[0] < $ARGV[1] ? 0 : 1)' -- "$db" "$best"; then
            best=$db
            best_start=$start
            cp "$work/try.wav" "$output"
        fi
        [ "$start" = 0 ] && perl -e 'exit ($ARGV[0] <= $ARGV[1] ? 0 : 1)' -- "$db" "$placed_within_db" && break
    done
    echo "$best_start $(residual_db "$file" "$output")"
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

    # Step 1 STUTTER is effect 6; the renderer's host plays from the top, as the session does.
    common=(--recipe "$BREWLINGER_RECIPE" --tempo "$BREWLINGER_TEMPO" --set chaos=0 --bits 32f --quiet)
    read -r start edited < <(closest_render "$work/hosted.wav" "$offset" "$work/rendered.wav" "${common[@]}" --set mix=0.9 --set step1=6)
    render_heard "$offset" "$start" "$work/unedited.wav" "${common[@]}"
    unedited=$(residual_db "$work/hosted.wav" "$work/unedited.wav")
    declare "placed_$format=$offset/$start"
    echo "$format export against the renderer: residual $edited dB with the edits, $unedited dB without" \
         "(drums at frame offset $offset, song started $start frames before the export)"
    perl -e 'exit (($ARGV[0] <= -18 && $ARGV[1] >= $ARGV[0] + 8) ? 0 : 1)' -- "$edited" "$unedited" \
        || fail "the export does not sound as the renderer renders the recipe with the edits"
    mv "$work/hosted.wav" "$work/hosted-$format.wav"
done

# The same session sounds the same in both formats: the VST3 hears Ardour's song position rounded
# to ticks in every block, the LV2 the position Ardour sends when the transport starts.
# Ardour does not always start the drums, or the song, on the same frame in two sessions (seen on
# a busy machine); the plug-in then heard them elsewhere in the song, and each format has already
# been held against the renderer where it heard them.
between=$(residual_db "$work/hosted-LV2.wav" "$work/hosted-VST3.wav")
echo "LV2 export against the VST3 export: residual $between dB (drums offset/song start $placed_LV2 and $placed_VST3)"
if [ "$placed_LV2" = "$placed_VST3" ]; then
    perl -e 'exit ($ARGV[0] <= -30 ? 0 : 1)' -- "$between" || { BREWLINGER_PLUGIN_TYPE=both; fail "the formats sound different"; }
fi
echo "both formats keep the recipe and the edits through saving and reopening, and export them"

# A recipe that rebuilds, chosen through the host with no window open: the session is saved,
# reopened and exported twice. The reopened session captures its first bar and plays the rebuilt
# bar from the third; the export renders it in place as soon as it is captured, so the exports do
# not depend on the machine's load: two exports with the drums on the same frame are identical.
# Ardour sometimes places the drums or the song's start 16 frames later in one export than in
# another (seen on a busy machine, with or without the plug-in): the capture then takes other
# samples and the bar is rebuilt from them, so each export is held against the renderer fed the
# drums where that export had them. The LV2, which hears no beat position from Ardour (only its
# frame) and counts the song from where the transport starts, sounds as the renderer renders it.
# The VST3's distance from the renderer is reported, not required: Ardour tells it the song's
# start rounded to 1/1920 beat, two samples early in the cycle before it, so its capture starts
# there and the bar rebuilt from it is cut differently.
export BREWLINGER_RECIPE="ReSeq: Ghost Relay"
for format in VST3 LV2; do
    use_format "$format"
    run_lua "$here/save-session.lua" edited >/dev/null
    rm -rf "$work/saved"
    cp -r "$BREWLINGER_SESSION" "$work/saved"
    sed -i 's|name="range1" \(start="a0" end="a[0-9]*"\) flags="IsRangeMarker"|name="session" \1 flags="IsSessionRange"|' \
        "$work/saved/roundtrip.ardour"
    placed=()
    for take in first second; do
        export_snapshot roundtrip "$work/reseq-$take.wav"
        offset=$(drums_offset "$work/reseq-$take.wav")
        read -r start rendered < <(closest_render "$work/reseq-$take.wav" "$offset" "$work/reseq-rendered.wav" \
            --recipe "$BREWLINGER_RECIPE" --tempo "$BREWLINGER_TEMPO" --set chaos=0 --set mix=0.9 --set step1=6 --bits 32f --quiet)
        placed+=("$offset/$start")
        echo "$format ReSeq export, $take: drums at frame offset $offset, song started $start frames before the export;" \
             "against the renderer: $rendered dB"
        if [ "$format" = LV2 ]; then
            perl -e 'exit ($ARGV[0] <= -40 ? 0 : 1)' -- "$rendered" || fail "the ReSeq export does not sound as the renderer rebuilds the bar"
        fi
    done
    again=$(residual_db "$work/reseq-second.wav" "$work/reseq-first.wav")
    echo "$format ReSeq export: second export against the first: residual $again dB"
    if [ "${placed[0]}" = "${placed[1]}" ]; then
        [ "$again" = "-inf" ] || fail "the two ReSeq exports of the same session differ"
    fi
done
