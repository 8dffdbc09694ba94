#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace brewlinger
{

// Outside text (a host's state, a preset file, the XML chunks of an input WAV) is read here, by a
// strict reader of our own, in one pass over its bytes: JUCE's XML parser trusts its input (a
// processing instruction inside an element or a tag cut short and restarted makes it loop for
// ever, deep nesting overflows its stack, entity definitions make it grow without bound), so no
// outside text reaches it unchecked. The reader takes well-formed XML: an optional byte-order mark
// and XML declaration, comments, one root element, nested elements, text, CDATA, XML's five
// entities and character references. It refuses DOCTYPEs and entity definitions, processing
// instructions, unknown entities, text that is not UTF-8, more than 256 KB, nesting deeper than 32
// and anything malformed, saying why. The work is linear in the text's length, whatever it holds.
//
// Thread contract: pure functions, any thread.

// A state of 42 parameters is about 3 KB; hand-edited files with comments stay far below this.
constexpr std::size_t maxStateTextBytes = 256 * 1024;
// The state is a root with one level of children; the slack is for hand-edited files.
constexpr int maxStateNesting = 32;

// An element as the state needs it: its name and attributes (references resolved), and for the
// root its child elements. Deeper elements are checked but not kept.
struct StateElement
{
    juce::String tag;
    std::vector<std::pair<juce::String, juce::String>> attributes;
    std::vector<StateElement> children;

    // The first attribute of that name, or nothing.
    std::optional<juce::String> attribute (const char* name) const;
};

struct ParsedStateText
{
    std::optional<StateElement> root;
    juce::String problem; // why there is no root, in a few lower-case words
};

// The text read as a document, or why it was refused. The text ends at its first zero byte or
// after `numBytes`, whichever comes first; anything but zero bytes after that first zero byte
// makes the text binary data, refused as not UTF-8.
ParsedStateText parseStateText (const char* text, std::size_t numBytes);

// A text file's bytes, which end only with the file: a zero byte anywhere makes it binary data
// (or UTF-16), refused as not UTF-8.
ParsedStateText parseStateFile (const char* bytes, std::size_t numBytes);

// Why the text is refused, or an empty string: whether JUCE's XML parser may be given it.
juce::String checkStateText (const char* text, std::size_t numBytes);

// Strict number reading for stored values and command lines: the whole text, trimmed, must be
// one finite number ("nan", "inf", "0.5x" and "" are not).
std::optional<double> parseNumber (const juce::String& text);

} // namespace brewlinger
