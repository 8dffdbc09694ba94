#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace brewlinger
{

// The one way outside text (a host's state, a preset file) reaches JUCE's XML parser. The parser
// trusts its input: a processing instruction inside an element makes it loop for ever, deep
// nesting overflows its stack, malformed UTF-8 sends it past the end of the buffer and entity
// definitions can make it grow without bound. So the text is checked first, in one pass over its
// bytes: its size, that it is UTF-8, that it declares no DOCTYPE or entities and holds no
// processing instruction (the XML declaration at its start excepted), that it refers to no
// entity but XML's five and plain characters, and how deeply it nests.
//
// Thread contract: pure functions, any thread.

// A state of 42 parameters is about 3 KB; hand-edited files with comments stay far below this.
constexpr std::size_t maxStateTextBytes = 256 * 1024;
// The state is a root with one level of children; the slack is for hand-edited files.
constexpr int maxStateNesting = 32;

struct ParsedStateText
{
    std::unique_ptr<juce::XmlElement> root;
    juce::String problem; // why there is no root, in a few lower-case words
};

// Why the text must not be parsed, or an empty string. The text ends at its first zero byte or
// after `numBytes`, whichever comes first.
juce::String checkStateText (const char* text, std::size_t numBytes);

// The checked text parsed as an XML document, or why it was refused.
ParsedStateText parseStateText (const char* text, std::size_t numBytes);

// Strict number reading for stored values and command lines: the whole text, trimmed, must be
// one finite number ("nan", "inf", "0.5x" and "" are not).
std::optional<double> parseNumber (const juce::String& text);

} // namespace brewlinger
