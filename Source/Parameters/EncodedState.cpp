/*
 * Checks an encoded state by its form alone, decoding nothing. Each check prepares the next: the
 * digits are bounded before they are converted, and the size is bounded before the character count
 * is worked out from it. The first check that fails supplies the returned words.
 */
#include "Parameters/EncodedState.h"

#include "Parameters/StateText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace brewlinger
{
namespace
{
// The binary wrapper around the state text: an 8-byte header and the text's terminator.
constexpr std::size_t maxEncodedStateBytes = maxStateTextBytes + 9;
// Seven digits reach 9999999 at most, so std::stoul cannot throw for a number out of range.
constexpr std::size_t maxSizeDigits = 7;
constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr std::size_t bitsPerCharacter = 6;

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// The characters JUCE writes for `bytes` bytes: one for every six bits, the last one partly used.
std::size_t charactersFor (std::size_t bytes) noexcept
{
    // Rounds up: 1 byte is 8 bits and needs 2 characters, while 3 bytes fill 4 exactly.
    return (bytes * 8 + bitsPerCharacter - 1) / bitsPerCharacter;
}
} // namespace

juce::String checkEncodedState (const char* text, std::size_t numBytes)
{
    if (text == nullptr)
        return "is empty";
    const std::string_view encoded (text, strnlen (text, numBytes));
    const auto dot = encoded.find ('.');
    // Without a dot this takes the whole text, and the npos test below refuses it.
    const auto sizeText = encoded.substr (0, dot);
    if (dot == std::string_view::npos || sizeText.empty() || sizeText.size() > maxSizeDigits
        || ! std::all_of (sizeText.begin(), sizeText.end(), isDigit))
        return "does not start with its size in bytes";

    const auto size = (std::size_t) std::stoul (std::string (sizeText));
    if (size == 0 || size > maxEncodedStateBytes)
        return "claims " + juce::String ((juce::int64) size) + " bytes; a state holds 1 to " + juce::String ((juce::int64) maxEncodedStateBytes);

    const auto data = encoded.substr (dot + 1);
    // The dot belongs to the alphabet, so further dots count as data.
    if (data.find_first_not_of (alphabet) != std::string_view::npos)
        return "holds characters outside its encoding";
    if (data.size() != charactersFor (size))
        return "holds " + juce::String ((juce::int64) data.size()) + " characters where its size needs "
               + juce::String ((juce::int64) charactersFor (size));
    return {};
}

} // namespace brewlinger
