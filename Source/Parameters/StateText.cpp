/*
 * Turns the bytes of a state into a small element tree, or into a short text saying why not. The
 * entry points first settle size, zero bytes and UTF-8 validity, and only then start a
 * StateReader, which can therefore compare single bytes without meeting a broken sequence. The
 * reader's methods share one cursor, `p`, and a stack of open element names. Each parsing step
 * returns nullptr to go on or a Problem text, which travels unchanged up to read(). The names on
 * the stack are views into the caller's bytes, so those bytes must stay in place during the read;
 * the returned tree holds its own strings.
 */
#include "Parameters/StateText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace brewlinger
{

namespace
{
namespace Problem
{
constexpr const char* empty = "is empty";
constexpr const char* tooLarge = "is larger than 256 KB";
constexpr const char* notUtf8 = "is not UTF-8 text";
constexpr const char* zeroBytes = "is not UTF-8 text: it holds zero bytes (UTF-16, or not text at all)";
constexpr const char* declarations = "declares a DOCTYPE or entities";
constexpr const char* instruction = "holds a processing instruction";
constexpr const char* entity = "refers to an unknown entity";
constexpr const char* tooDeep = "nests elements more than 32 deep";
constexpr const char* cutShort = "is cut short";
// refused() recognises this constant by its pointer, not by its text, and adds the line number.
// Return the constant itself, not an equal literal.
constexpr const char* notXml = "is not well-formed XML";
constexpr const char* noRoot = "is not well-formed XML: it holds no element";
} // namespace Problem

constexpr juce::juce_wchar maxCodePoint = 0x10FFFF;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isContinuation (unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `p` (no overlong forms, no surrogates, nothing
// beyond U+10FFFF), or 0.
std::size_t utf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept
{
    const auto lead = p[0];
    if (lead < 0x80)
        return 1;

    // `lowest` is the smallest code point that needs this many bytes. Comparing with it at the end
    // catches overlong forms: C0 80 decodes to 0, which is below 0x80.
    std::size_t length = 0;
    juce::juce_wchar lowest = 0;
    juce::juce_wchar codePoint = 0;
    // The lead byte's high bits give the length and the mask keeps its payload. E2 82 AC starts as
    // 0x02, becomes 0x82 after the second byte and 0x20AC after the third. A stray continuation
    // byte matches no branch.
    if ((lead & 0xE0) == 0xC0) { length = 2; lowest = 0x80; codePoint = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; lowest = 0x800; codePoint = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; lowest = 0x10000; codePoint = lead & 0x07; }
    else return 0;

    // Checked before the loop, which would otherwise read past the end when a sequence is cut off
    // by the end of the text.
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

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    // write() adds no terminator. A character takes at most four bytes, so the zeroed rest of the
    // array ends the string for the append below.
    char bytes[8] = {};
    juce::CharPointer_UTF8 (bytes).write (c);
    out += bytes;
}

// A character the document may contain as text, which a character reference must name.
bool isDocumentCharacter (juce::juce_wchar c) noexcept
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= maxCodePoint && ! (c >= 0xD800 && c <= 0xDFFF));
}

// The value of the digits of a character reference, or nothing for digits that are empty, too
// many, or not of the base.
std::optional<juce::juce_wchar> characterReference (std::string_view digits, int base)
{
    // The limit also keeps the value at or below 0xFFFFFFF, so the multiplication below cannot
    // overflow. Whether the number is a permitted character is left to referencedCharacter.
    constexpr std::size_t maxDigits = 7; // enough for U+10FFFF in either base
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    juce::juce_wchar value = 0;
    for (const char c : digits)
    {
        // Both branches give -1 for a character outside the base. For the hexadecimal digits "41"
        // the value goes 4, then 4 * 16 + 1 = 65, the letter A.
        const int digit = base == 16 ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (juce::juce_wchar) base + (juce::juce_wchar) digit;
    }
    return value;
}

struct EntityName
{
    std::string_view name;
    char character;
};
constexpr EntityName xmlEntities[] = { { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' } };

// The character a reference stands for (its name or number between '&' and ';'), or nothing
// when it is not one of XML's five entities or a character the document may hold.
std::optional<juce::juce_wchar> referencedCharacter (std::string_view name)
{
    for (const auto& entity : xmlEntities)
        if (entity.name == name)
            return (juce::juce_wchar) entity.character;

    std::optional<juce::juce_wchar> character;
    // The hexadecimal form is tested first because it also begins with '#'; as decimal it would
    // fail at the 'x'. A bare "#" or "#x" passes on an empty digit string, which
    // characterReference turns down.
    if (name.size() > 1 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X'))
        character = characterReference (name.substr (2), 16);
    else if (! name.empty() && name[0] == '#')
        character = characterReference (name.substr (1), 10);
    return character && isDocumentCharacter (*character) ? character : std::nullopt;
}

// The reference at `p` (which points at '&'): its character and the position after its ';'.
struct Reference
{
    juce::juce_wchar character;
    const char* next;
};

std::optional<Reference> readReference (const char* p, const char* end)
{
    constexpr std::ptrdiff_t longestReference = 10; // "&#x10FFFF;"
    // The search covers at most ten bytes and stops at the end of the text. A ';' further away
    // cannot close a valid reference, so it is not looked for.
    const auto* semicolon = static_cast<const char*> (std::memchr (p, ';', (std::size_t) std::min (end - p, longestReference)));
    if (semicolon == nullptr)
        return std::nullopt;
    // In "&amp;" the ';' is at p + 4, so the name is the three bytes from p + 1 and reading goes
    // on at p + 5.
    if (const auto character = referencedCharacter ({ p + 1, (std::size_t) (semicolon - p - 1) }))
        return Reference { *character, semicolon + 1 };
    return std::nullopt;
}

bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameStart (unsigned char c) noexcept
{
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so non-ASCII names stay whole
    // without being decoded. This relies on the text having been validated first.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameCharacter (unsigned char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

juce::String stringOf (std::string_view text)
{
    // The length is passed because a view has no terminator of its own. It fits an int, since the
    // whole text is at most maxStateTextBytes long.
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// One pass over the text, never stepping back: markup is told apart by its first characters and
// every reference is checked where it stands. Only the root and its children are kept.
class StateReader
{
public:
    StateReader (const char* text, std::size_t numBytes) : start (text), p (text), end (text + numBytes) {}

    ParsedStateText read()
    {
        if (startsWith (byteOrderMark))
            p += byteOrderMark.size();
        // The space after "<?xml" tells the declaration from an instruction such as
        // "<?xml-stylesheet", which falls through to skipOutsideTheRoot() and is refused there.
        // The skip is part of the condition, so it runs only for a real declaration.
        if (startsWith ("<?xml") && p + 5 < end && isXmlSpace (p[5]) && ! skipPast ("?>"))
            return refused (Problem::cutShort);
        if (const auto* problem = skipOutsideTheRoot())
            return refused (problem);
        if (p == end)
            return refused (Problem::noRoot);
        // Text in front of the first element ends up here, because skipOutsideTheRoot() stops at
        // anything that is not a space or markup it knows.
        if (*p != '<')
            return refused (Problem::notXml);

        StateElement root;
        if (const auto* problem = readRoot (root))
            return refused (problem);
        if (const auto* problem = skipOutsideTheRoot())
            return refused (problem);
        // Spaces and comments after the root are already skipped, so whatever is left is a second
        // element or loose text.
        if (p != end)
            return refused (Problem::notXml);
        return { std::move (root), {} };
    }

private:
    // Spaces and comments, which may stand before and after the root.
    const char* skipOutsideTheRoot()
    {
        // Spaces and comments may alternate, so this repeats until neither is found. A nullptr
        // means only that the cursor stands at the end, at a tag or at text; read() decides which
        // of these is allowed.
        for (;;)
        {
            while (p < end && isXmlSpace (*p))
                ++p;
            // The comment and CDATA openings must be tested before the bare "<!", which they also
            // start with. Otherwise a comment would be reported as a declaration.
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return Problem::cutShort;
            }
            else if (startsWith ("<?"))
                return Problem::instruction;
            else if (startsWith ("<![CDATA["))
                return Problem::notXml;
            else if (startsWith ("<!"))
                return Problem::declarations;
            else
                return nullptr;
        }
    }

    const char* readRoot (StateElement& root)
    {
        if (const auto* problem = readStartTag (&root))
            return problem;
        // A root such as `<a/>` is never pushed, so the loop does not run for it. Each call either
        // moves the cursor forward or returns a problem, which is what makes the loop end.
        while (! open.empty())
            if (const auto* problem = readContent (root))
                return problem;
        return nullptr;
    }

    // The next piece of an element's content: text, a reference, markup or a tag.
    const char* readContent (StateElement& root)
    {
        // The stack is not empty here, so the end of the text means that some element was never
        // closed.
        if (p == end)
            return Problem::cutShort;
        if (*p == '&')
        {
            // The reference must be valid, but its character is dropped: element text is not part
            // of the tree.
            const auto reference = readReference (p, end);
            if (! reference)
                return Problem::entity;
            p = reference->next;
            return nullptr;
        }
        if (*p != '<')
        {
            ++p;
            return nullptr;
        }
        if (startsWith ("<!--"))
            return skipPast ("-->") ? nullptr : Problem::cutShort;
        if (startsWith ("<![CDATA["))
            return skipPast ("]]>") ? nullptr : Problem::cutShort;
        if (startsWith ("<?"))
            return Problem::instruction;
        if (startsWith ("<!"))
            return Problem::declarations;
        if (startsWith ("</"))
            return readEndTag();

        // With only the root open, the new element is its direct child and gets an entry; deeper
        // ones get nullptr and are only checked. The pointer is used just for this start tag, so
        // later growth of `children` cannot leave it dangling.
        auto* kept = open.size() == 1 ? &root.children.emplace_back() : nullptr;
        if (const auto* problem = readStartTag (kept))
            return problem;
        // Tested after the push, with the root counting as one: 32 open elements pass and the 33rd
        // is refused.
        return open.size() > (std::size_t) maxStateNesting ? Problem::tooDeep : nullptr;
    }

    // A start tag or an empty-element tag, from its '<'. An element left open is pushed.
    const char* readStartTag (StateElement* kept)
    {
        ++p;
        const auto name = readName();
        if (name.empty())
            return endOr (Problem::notXml);
        if (kept != nullptr)
            kept->tag = stringOf (name);

        for (;;)
        {
            // Remembered because only an attribute needs a space before it. `<a>` and `<a/>` are
            // fine without one, while `x="1"y="2"` is refused.
            const bool spaced = skipSpaces();
            if (p == end)
                return Problem::cutShort;
            if (*p == '>')
            {
                ++p;
                // Pushed only here, where the element stays open. The "/>" branch pushes nothing,
                // so no end tag is expected for it.
                open.push_back (name);
                return nullptr;
            }
            if (*p == '/')
            {
                if (++p == end)
                    return Problem::cutShort;
                if (*p != '>')
                    return Problem::notXml;
                ++p;
                return nullptr;
            }
            if (! spaced)
                return Problem::notXml;
            if (const auto* problem = readAttribute (kept))
                return problem;
        }
    }

    const char* readAttribute (StateElement* kept)
    {
        const auto name = readName();
        if (name.empty())
            return endOr (Problem::notXml);
        skipSpaces();
        if (p == end || *p != '=')
            return endOr (Problem::notXml);
        ++p;
        skipSpaces();
        if (p == end || (*p != '"' && *p != '\''))
            return endOr (Problem::notXml);

        // Only the same kind of quote ends the value, so a value in double quotes may hold
        // apostrophes and the other way round.
        const char quote = *p++;
        std::string value;
        while (p < end && *p != quote)
        {
            if (*p == '<')
                return Problem::notXml;
            if (*p == '&')
            {
                const auto reference = readReference (p, end);
                if (! reference)
                    return Problem::entity;
                // The value is stored decoded: `a&amp;b` becomes a&b. It is built even for
                // elements that are not kept, since the checks are the same.
                appendUtf8 (value, reference->character);
                p = reference->next;
            }
            else
            {
                value += *p++;
            }
        }
        if (p == end)
            return Problem::cutShort;
        ++p;
        if (kept != nullptr)
            kept->attributes.emplace_back (stringOf (name), stringOf (value));
        return nullptr;
    }

    const char* readEndTag()
    {
        p += 2;
        const auto name = readName();
        skipSpaces();
        if (name.empty() || p == end || *p != '>')
            return endOr (Problem::notXml);
        ++p;
        // readContent() runs only while an element is open, so back() is valid. An end tag must
        // close the innermost element: `<a><b></a>` is refused here.
        if (name != open.back())
            return Problem::notXml;
        open.pop_back();
        return nullptr;
    }

    std::string_view readName()
    {
        // Without a valid first character the cursor stays put and the view is empty, which
        // callers treat as a missing name.
        const auto* first = p;
        if (p < end && isNameStart ((unsigned char) *p))
            while (++p < end && isNameCharacter ((unsigned char) *p)) {}
        return { first, (std::size_t) (p - first) };
    }

    bool skipSpaces()
    {
        const auto* first = p;
        while (p < end && isXmlSpace (*p))
            ++p;
        return p != first;
    }

    bool startsWith (std::string_view prefix) const noexcept
    {
        // The length is compared first, so memcmp never reads beyond the end of the text.
        return (std::size_t) (end - p) >= prefix.size() && std::memcmp (p, prefix.data(), prefix.size()) == 0;
    }

    // Moves just past the next `terminator`; false, and stays, when there is none.
    bool skipPast (std::string_view terminator) noexcept
    {
        for (const auto* q = p; (std::size_t) (end - q) >= terminator.size(); ++q)
        {
            if (std::memcmp (q, terminator.data(), terminator.size()) == 0)
            {
                p = q + terminator.size();
                return true;
            }
        }
        return false;
    }

    // A text that simply stops is cut short; anything else at this point is malformed.
    const char* endOr (const char* problem) const noexcept { return p == end ? Problem::cutShort : problem; }

    // Malformed text says where, so a hand-edited preset can be mended.
    ParsedStateText refused (const char* problem) const
    {
        juce::String reason (problem);
        if (problem == Problem::notXml)
            reason << " (line " << (1 + std::count (start, p, '\n')) << ")";
        return { std::nullopt, reason };
    }

    const char* start;
    const char* p;
    const char* end;
    std::vector<std::string_view> open; // the names of the elements not yet closed, the root first
};

// Where the text ends: its first zero byte, or the end of the bytes.
std::size_t textLength (const char* text, std::size_t numBytes) noexcept
{
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, numBytes));
    return terminator != nullptr ? (std::size_t) (terminator - text) : numBytes;
}

bool onlyZeroBytes (const char* bytes, std::size_t numBytes) noexcept
{
    return std::all_of (bytes, bytes + numBytes, [] (char c) { return c == 0; });
}
} // namespace

std::optional<juce::String> StateElement::attribute (const char* name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return std::nullopt;
}

ParsedStateText parseStateText (const char* text, std::size_t numBytes)
{
    if (text == nullptr)
        return { std::nullopt, Problem::empty };
    const auto length = textLength (text, numBytes);
    // The remainder includes the terminating zero itself. Ten bytes with the first zero at index 6
    // give a length of 6 and a remainder of 4.
    const auto rest = numBytes - length;
    // Both parts are limited before the padding is scanned, so a long run of zeros cannot add
    // unbounded work. The extra one allows for the terminator.
    if (length > maxStateTextBytes || rest > maxStateTextBytes + 1)
        return { std::nullopt, Problem::tooLarge };
    if (! onlyZeroBytes (text + length, rest))
        return { std::nullopt, Problem::zeroBytes };
    // Comes after the padding check, so a block of nothing but zeros is reported as empty rather
    // than as binary data.
    if (length == 0)
        return { std::nullopt, Problem::empty };
    if (! isValidUtf8 (text, length))
        return { std::nullopt, Problem::notUtf8 };
    return StateReader (text, length).read();
}

ParsedStateText parseStateFile (const char* bytes, std::size_t numBytes)
{
    // readPresetFile passes up to one byte more than the limit, which is how a larger file is
    // noticed here without being read whole.
    if (numBytes > maxStateTextBytes)
        return { std::nullopt, Problem::tooLarge };
    // parseStateText would accept a trailing zero as a terminator, so zeros must be refused before
    // the call. A null pointer is passed on and reported as empty.
    if (bytes != nullptr && std::memchr (bytes, 0, numBytes) != nullptr)
        return { std::nullopt, Problem::zeroBytes };
    return parseStateText (bytes, numBytes);
}

juce::String checkStateText (const char* text, std::size_t numBytes)
{
    // This does the full parse and drops the tree, so a caller that also needs the tree should
    // call parseStateText instead.
    return parseStateText (text, numBytes).problem;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end must match the whole text. A
    // number too large for a double, such as 1e999, comes back infinite and is refused too.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

} // namespace brewlinger
