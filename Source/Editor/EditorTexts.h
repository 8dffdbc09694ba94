#pragma once

// Every text the editor shows on its status line, in its recipe selector and in its dialogs,
// kept together so wording is changed in one place.
namespace brewlinger::EditorTexts
{
// Status line: the capture and render state, written by the timer.
inline constexpr const char* waitingForStep1 = "WAITING FOR STEP 1";
inline constexpr const char* capturingOriginalLoop = "CAPTURING ORIGINAL LOOP";
inline constexpr const char* creatingWav = "CREATING WAV";
inline constexpr const char* recycleRenderFailed = "RECYCLE RENDER FAILED";
inline constexpr const char* previewing = "PREVIEWING - DRAG OR SAVE";

// Status line: recipes and XY LIVE.
inline constexpr const char* recipePrefix = "RECIPE - ";
inline constexpr const char* reseqArmed = "RESEQ ARMED - PLAY TO BUILD NEW BEAT";
inline constexpr const char* xyLive = "XY LIVE - SPACE / ECHO / MOTION / CHAOS";

// Status line: why a command could not act now, after its refusal text.
inline constexpr const char* causeSeparator = " - "; // "LOAD FAILED - IS CUT SHORT"
inline constexpr const char* noAudioRunning = "NO AUDIO RUNNING";
inline constexpr const char* previousWhileCapturing = "PREVIOUS WAITS UNTIL THE CAPTURED BAR PLAYS";

// Status line: the file dialogs.
inline constexpr const char* presetSaved = "PRESET SAVED";
inline constexpr const char* saveFailed = "SAVE FAILED";
inline constexpr const char* presetLoaded = "PRESET LOADED";
inline constexpr const char* loadFailed = "LOAD FAILED";
inline constexpr const char* wavExported = "RECYCLED WAV EXPORTED";
inline constexpr const char* wavExportFailed = "WAV EXPORT FAILED";

// What a pattern command shows: the selector text on success, then the status line by the
// capture state after the operation, or the refusal.
struct PatternCommandTexts
{
    const char* selector;
    const char* whilePreviewing;
    const char* otherwise;
    const char* refused;
};

inline constexpr PatternCommandTexts roll { "Rolled pattern", "NEW MUSICAL PATTERN", "NEW MUSICAL PATTERN", "" };
inline constexpr PatternCommandTexts shuffle { "Shuffled effects", "EFFECT STEPS SHUFFLED - DRAG OR SAVE",
                                               "SHUFFLE ARMED - PLAY", "SHUFFLE COULD NOT START" };
inline constexpr PatternCommandTexts flip { "Flipped effects", "MUSICAL OPPOSITE - DRAG OR SAVE", "FLIP ARMED - PLAY",
                                            "FLIP COULD NOT START" };
inline constexpr PatternCommandTexts flipRestore { "Original restored", "ORIGINAL RESTORED - DRAG OR SAVE",
                                                   "RESTORE ARMED - PLAY", "FLIP COULD NOT START" };
inline constexpr PatternCommandTexts recycle { "Recycled pattern", "RECYCLE ARMED - PLAY", "RECYCLE ARMED - PLAY",
                                               "RECYCLE COULD NOT START" };
inline constexpr PatternCommandTexts previous { "Previous variation", "PREVIOUS VARIATION - DRAG OR SAVE",
                                                "PREVIOUS ARMED - PLAY", "NO PREVIOUS VARIATION YET" };

// The file dialogs: titles, suggested names and patterns.
inline constexpr const char* exportTitle = "Export recycled pattern as WAV";
inline constexpr const char* exportFileName = "Brewlinger ReCycle.wav";
inline constexpr const char* wavPattern = "*.wav";
inline constexpr const char* wavExtension = "wav";
inline constexpr const char* savePresetTitle = "Save Brewlinger preset";
inline constexpr const char* loadPresetTitle = "Load Brewlinger preset";
inline constexpr const char* presetFileName = "Brewlinger Preset.brewlinger";
inline constexpr const char* presetPattern = "*.brewlinger";
inline constexpr const char* presetExtension = "brewlinger";

// The recipe menu's two groups.
inline constexpr const char* brewsHeading = "BREWS";
inline constexpr const char* reseqHeading = "RESEQ - REBUILD THE CAPTURED BEAT";

// Painted by the window's sections and the XY pad.
inline constexpr const char* emptyTube = "NO WAV YET  -  RECYCLE A BAR";
inline constexpr const char* versionBadge = "beta " BREWLINGER_VERSION_STRING;
inline constexpr const char* fallbackTitle = "BREWLINGER";
inline constexpr const char* fallbackTagline = "RHYTHMIC EFFECTS BREWER";
inline constexpr const char* xySpace = "SPACE";
inline constexpr const char* xyEcho = "ECHO";
inline constexpr const char* xyMotionChaos = "MOTION + CHAOS";
inline constexpr const char* xySubtle = "SUBTLE";
} // namespace brewlinger::EditorTexts
