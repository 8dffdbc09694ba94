#include "Parameters/StateText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace brewlinger
{

namespace
{
namespace Problem
{
constexpr const char* empty = "is empty";
constexpr const char* tooLarge = "is larger than 256 KB";
constexpr const char* notUtf8 = "is not UTF-8 text";
constexpr const char* declarations = "declares a DOCTYPE or entities";
constexpr const char* instruction = "holds a processing instruction";
constexpr const char* entity = "refers to an unknown entity";
constexpr const char* tooDeep = "nests elements more than 32 deep";
constexpr const char* cutShort = "is cut short";
constexpr const char* notXml = "is not well-formed XML";
} // namespace Problem

constexpr juce::juce_wchar maxCodePoint = 0x10FFFF;

bool isContinuation (unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `p` (no overlong forms, no surrogates, nothing
// beyond U+10FFFF), or 0.
std::size_t utf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept
{
    const auto lead = p[0];
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    juce::juce_wchar lowest = 0;
    juce::juce_wchar codePoint = 0;
    if ((lead & 0xE0) == 0xC0) { length = 2; lowest = 0x80; codePoint = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; lowest = 0x800; codePoint = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; lowest = 0x10000; codePoint = lead & 0x07; }
    else return 0;

    if ((std::size_t) (end - p) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if (! isContinuation (p[i]))
            return 0;
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < lowest || codePoint > maxCodePoint || surrogate ? 0 : length;
}

bool isValidUtf8 (const char* text, std::size_t numBytes) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;
    while (p < end)
    {
        const auto length = utf8SequenceLength (p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

// A character the parser may produce from a reference: what a document may contain as text.
bool isDocumentCharacter (juce::juce_wchar c) noexcept
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= maxCodePoint && ! (c >= 0xD800 && c <= 0xDFFF));
}

// The value of the digits of a character reference, or nothing for digits the parser would
// misread (empty, too many, or not of the base).
std::optional<juce::juce_wchar> characterReference (const char* digits, const char* end, int base)
{
    constexpr std::ptrdiff_t maxDigits = 7; // enough for U+10FFFF in either base
    if (end == digits || end - digits > maxDigits)
        return std::nullopt;
    juce::juce_wchar value = 0;
    for (auto* p = digits; p < end; ++p)
    {
        const int digit = base == 16 ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p)
                                     : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (juce::juce_wchar) base + (juce::juce_wchar) digit;
    }
    return value;
}

// The reference at `p` (which points at '&') is one of XML's five, or a character the document
// may hold: the position after its ';', or nullptr.
const char* skipReference (const char* p, const char* end)
{
    constexpr std::ptrdiff_t longestReference = 10; // "&#x10FFFF;"
    const auto* semicolon = static_cast<const char*> (std::memchr (p, ';', (std::size_t) juce::jmin (end - p, longestReference)));
    if (semicolon == nullptr)
        return nullptr;

    const auto nameLength = (std::size_t) (semicolon - p - 1);
    for (const auto* known : { "lt", "gt", "amp", "quot", "apos" })
        if (std::strlen (known) == nameLength && std::memcmp (p + 1, known, nameLength) == 0)
            return semicolon + 1;

    std::optional<juce::juce_wchar> character;
    if (p[1] == '#' && (p[2] == 'x' || p[2] == 'X'))
        character = characterReference (p + 3, semicolon, 16);
    else if (p[1] == '#')
        character = characterReference (p + 2, semicolon, 10);
    return character && isDocumentCharacter (*character) ? semicolon + 1 : nullptr;
}

bool startsWith (const char* p, const char* end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return (std::size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
}

// The position just after the first `terminator` at or after `p`, or nullptr.
const char* skipPast (const char* p, const char* end, const char* terminator) noexcept
{
    const auto length = std::strlen (terminator);
    for (; (std::size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, terminator, length) == 0)
            return p + length;
    return nullptr;
}

bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One pass over the text: markup is told apart by its first characters, a tag is read to its
// '>' outside quoted values, and every reference is checked where it stands.
class MarkupScan
{
public:
    MarkupScan (const char* text, std::size_t numBytes) : p (text), end (text + numBytes) {}

    juce::String run()
    {
        while (p < end)
        {
            if (*p == '&')
            {
                if ((p = skipReference (p, end)) == nullptr)
                    return Problem::entity;
            }
            else if (*p == '<')
            {
                if (auto problem = markup(); problem != nullptr)
                    return problem;
            }
            else
            {
                if (! isXmlSpace (*p))
                    seenContent = true;
                ++p;
            }
        }
        return depth > 0 ? juce::String (Problem::cutShort) : juce::String();
    }

private:
    const char* markup()
    {
        if (startsWith (p, end, "<!--"))
            return skipTo ("-->");
        if (startsWith (p, end, "<![CDATA["))
            return skipTo ("]]>");
        if (startsWith (p, end, "<!"))
            return Problem::declarations;
        if (startsWith (p, end, "<?"))
        {
            // Only the XML declaration, and only as the first thing in the document.
            const bool declaration = ! seenContent && startsWith (p, end, "<?xml") && p + 5 < end && isXmlSpace (p[5]);
            seenContent = true;
            return declaration ? skipTo ("?>") : Problem::instruction;
        }
        seenContent = true;
        return tag();
    }

    const char* tag()
    {
        const bool closing = p + 1 < end && p[1] == '/';
        char quote = 0;
        const char* q = p + 1;
        while (q < end)
        {
            const char c = *q;
            if (quote != 0)
            {
                if (c == '&')
                {
                    if ((q = skipReference (q, end)) == nullptr)
                        return Problem::entity;
                    continue;
                }
                if (c == '<')
                    return Problem::notXml;
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            else if (c == '<')
                return Problem::notXml;
            ++q;
        }
        if (q >= end)
            return Problem::cutShort;

        if (closing)
        {
            if (--depth < 0)
                return Problem::notXml;
        }
        else if (q[-1] != '/' && ++depth > maxStateNesting)
        {
            return Problem::tooDeep;
        }
        p = q + 1;
        return nullptr;
    }

    const char* skipTo (const char* terminator)
    {
        p = skipPast (p, end, terminator);
        return p == nullptr ? Problem::cutShort : nullptr;
    }

    const char* p;
    const char* end;
    int depth = 0;
    bool seenContent = false;
};

std::size_t textLength (const char* text, std::size_t numBytes) noexcept
{
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, numBytes));
    return terminator != nullptr ? (std::size_t) (terminator - text) : numBytes;
}
} // namespace

juce::String checkStateText (const char* text, std::size_t numBytes)
{
    const auto length = text != nullptr ? textLength (text, numBytes) : 0;
    if (length == 0)
        return Problem::empty;
    if (length > maxStateTextBytes)
        return Problem::tooLarge;
    if (! isValidUtf8 (text, length))
        return Problem::notUtf8;
    return MarkupScan (text, length).run();
}

ParsedStateText parseStateText (const char* text, std::size_t numBytes)
{
    ParsedStateText parsed;
    parsed.problem = checkStateText (text, numBytes);
    if (parsed.problem.isNotEmpty())
        return parsed;

    // The checked bytes become a string of their own, so the parser always finds its terminator.
    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) textLength (text, numBytes)));
    parsed.root = document.getDocumentElement();
    if (parsed.root == nullptr)
        parsed.problem = Problem::notXml;
    return parsed;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

} // namespace brewlinger
