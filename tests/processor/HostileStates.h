#pragma once

// State texts that once froze, crashed, poisoned or bloated the plug-in, each as small as shows
// the fault. The processor tests hand them over as host blobs and preset files; the command-line
// tests as presets.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace brewlinger::testing
{

struct HostileState
{
    const char* name;
    std::string text;      // bytes, not necessarily UTF-8
    const char* refusal;   // what the reason says
};

inline std::string nestedElements (int depth)
{
    std::string text = "<BREWLINGER_STATE>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</BREWLINGER_STATE>";
}

// Ten entities of ten references each, expanded at every one of many nested levels.
inline std::string entityExpansion()
{
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE BREWLINGER_STATE [<!ENTITY e0 \"brewbrewbrew\">";
    for (int i = 1; i < 10; ++i)
    {
        text += "<!ENTITY e" + std::to_string (i) + " \"";
        for (int j = 0; j < 10; ++j)
            text += "&e" + std::to_string (i - 1) + ";";
        text += "\">";
    }
    text += "]><BREWLINGER_STATE>";
    for (int i = 0; i < 300; ++i)
        text += "<a>&e9;";
    for (int i = 0; i < 300; ++i)
        text += "</a>";
    return text + "</BREWLINGER_STATE>";
}

// A preset of `size` bytes whose last character is cut after its first byte.
inline std::string truncatedUtf8 (size_t size)
{
    std::string text = "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"/><!-- ";
    while (text.size() + 1 < size)
        text += "\xC3\xA9"; // é
    text.resize (size - 1);
    if ((unsigned char) text.back() == 0xC3)
        text.back() = 'x';
    return text + "\xE2"; // the first of three bytes
}

// A state text as UTF-16 (little-endian, no byte-order mark), as some editors save it.
inline std::string utf16 (const std::string& ascii)
{
    std::string text;
    for (const char c : ascii)
        text += std::string { c, '\0' };
    return text;
}

// Tags cut short and restarted, comments and a declaration inside attribute values, a CDATA
// section: found by the fuzzer, it kept JUCE's XML parser busy for ever.
inline const char* const tagsCutShortAndRestarted =
    "<?xml version=\"1.0\"?>\n"
    "<!-- my favou( -->\n"
    "<BREWLINGER_STATE>\n"
    " _STATE>\n"
    "  <P&Ad=\"mix\" value=\" 0.75 \"/>\n"
    "  <PARAM id=\"echo\" value=\"0e-3\"><![CDATA[x < y]]<?xml versiocho\" A[x < y]]<?xmlvalue=\"0e-3\"><![CDAl version9\"1?>\" "
    "encoding=\"UTF-8y]? id=\"]x&en]]<?xmly]]<?xml version=\"1?>\" encodingmlvalue=\"0e-3\"><![CDAl version9\"1?>\" "
    "encoding=\"UTF-8y]? id=\"]x&en]]<?xmly]]<?xml version=\"1?>\" encoding=\"UTF-8y]? id=\"]x&quot;rsite --x < y]]<?xm-0y]? "
    "-8y]? id=\"]x&quot;rsiF-8y]? id=\"]x&en]]<?xmly]]<?xml version=\"1?>\" encoding<\"UTF-8y]? id=\"]x&quot;rsite -->\n"
    "=\"mxml ve[sDATE[x < y]]></PARAM>\n"
    "  &lt;AM id</PARAM>\" uvae=\"l-0\" npos;&gt;\"/>\n"
    "_STAT2>\n";

inline std::vector<HostileState> hostileStates()
{
    return {
        { "a non-PARAM element with a NaN value", "<BREWLINGER_STATE><X id=\"mix\" value=\"nan\"/></BREWLINGER_STATE>",
          "names none of Brewlinger's parameters" },
        { "a processing instruction inside the root", "<BREWLINGER_STATE><?x?>a</BREWLINGER_STATE>", "processing instruction" },
        { "30 000 nested elements", nestedElements (30000), "nests elements more than 32 deep" },
        { "malformed UTF-8 (28 bytes)", std::string ("<BREWLINGER_STATE>\xC3\xA9\xC3\xA9\xF0\x9F\x8D", 25) + "\xE2\x82\xAC", "is not UTF-8" },
        { "truncated UTF-8 (1023 bytes)", truncatedUtf8 (1023), "is not UTF-8" },
        { "overlong UTF-8", "<BREWLINGER_STATE a=\"\xC0\xBC\"><PARAM id=\"mix\" value=\"0.25\"/></BREWLINGER_STATE>", "is not UTF-8" },
        { "nested entity definitions", entityExpansion(), "declares a DOCTYPE or entities" },
        { "an external entity", "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"&ext;\"/></BREWLINGER_STATE>", "unknown entity" },
        { "a zero character reference", "<BREWLINGER_STATE><PARAM id=\"mix&#0;\" value=\"0.2\"/></BREWLINGER_STATE>", "unknown entity" },
        { "more than 256 KB", "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"/><!--" + std::string (300000, 'x') + "--></BREWLINGER_STATE>",
          "is larger than 256 KB" },
        { "a tag cut short", "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"", "is cut short" },
        { "tags cut short and restarted (hung JUCE's XML parser)", tagsCutShortAndRestarted, "is not well-formed XML (line 5)" },
        { "an empty-element tag ended by '/ >'", "<BREWLINGER_STATE>\n<PARAM id=\"mix\" value=\"0.25\" / >\n</BREWLINGER_STATE>",
          "is not well-formed XML (line 2)" },
        { "an end tag that closes another element", "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"></BREWLINGER_STATE>",
          "is not well-formed XML" },
        { "UTF-16 without a byte-order mark", utf16 ("<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"/></BREWLINGER_STATE>"),
          "it holds zero bytes" },
    };
}

} // namespace brewlinger::testing
