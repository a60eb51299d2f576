#include "text/IrcFormatting.h"

#include <array>
#include <cstring>

namespace {
constexpr quint32 Opaque = 0xFF000000u;

// Colour numbers 0..15 (the classic set) and 16..98 (the extended set); 99 is the default.
constexpr std::array<quint32, 99> ColourTable = {
    0xFFFFFF, 0x000000, 0x00007F, 0x009300, 0xFF0000, 0x7F0000, 0x9C009C, 0xFC7F00,
    0xFFFF00, 0x00FC00, 0x009393, 0x00FFFF, 0x0000FC, 0xFF00FF, 0x7F7F7F, 0xD2D2D2,
    0x470000, 0x472100, 0x474700, 0x324700, 0x004700, 0x00472C, 0x004747, 0x002747,
    0x000047, 0x2E0047, 0x470047, 0x47002A, 0x740000, 0x743A00, 0x747400, 0x517400,
    0x007400, 0x007449, 0x007474, 0x004074, 0x000074, 0x4B0074, 0x740074, 0x740045,
    0xB50000, 0xB56300, 0xB5B500, 0x7DB500, 0x00B500, 0x00B571, 0x00B5B5, 0x0063B5,
    0x0000B5, 0x7500B5, 0xB500B5, 0xB5006B, 0xFF0000, 0xFF8C00, 0xFFFF00, 0xB2FF00,
    0x00FF00, 0x00FFA0, 0x00FFFF, 0x008CFF, 0x0000FF, 0xA500FF, 0xFF00FF, 0xFF0098,
    0xFF5959, 0xFFB459, 0xFFFF71, 0xCFFF60, 0x6FFF6F, 0x65FFC9, 0x6DFFFF, 0x59B4FF,
    0x5959FF, 0xC459FF, 0xFF66FF, 0xFF59BC, 0xFF9C9C, 0xFFD39C, 0xFFFF9C, 0xE2FF9C,
    0x9CFF9C, 0x9CFFDB, 0x9CFFFF, 0x9CD3FF, 0x9C9CFF, 0xDC9CFF, 0xFF9CFF, 0xFF94D3,
    0x000000, 0x131313, 0x282828, 0x363636, 0x4D4D4D, 0x656565, 0x818181, 0x9F9F9F,
    0xBCBCBC, 0xE2E2E2, 0xFFFFFF,
};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int HexValue(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Up to two decimal digits at `i`; -1 when there is none. Moves `i` past them.
int ReadColourNumber(QStringView line, qsizetype &i)
{
    if (i >= line.size() || !IsDigit(line[i]))
        return -1;
    int number = line[i++].unicode() - u'0';
    if (i < line.size() && IsDigit(line[i]))
        number = number * 10 + (line[i++].unicode() - u'0');
    return number;
}

// Exactly six hex digits at `i` as an opaque colour; nothing (and `i` unchanged) otherwise.
bool ReadHexColour(QStringView line, qsizetype &i, quint32 &colour)
{
    if (i + 6 > line.size())
        return false;
    quint32 rgb = 0;
    for (qsizetype k = 0; k < 6; ++k) {
        const int digit = HexValue(line[i + k]);
        if (digit < 0)
            return false;
        rgb = rgb << 4 | quint32(digit);
    }
    i += 6;
    colour = Opaque | rgb;
    return true;
}

bool SameStyle(const StyleRun &a, const StyleRun &b)
{
    return a.foreground == b.foreground && a.background == b.background && a.flags == b.flags;
}

bool IsShown(char16_t c)
{
    return (c >= 0x20 && c != 0x7F) || c == u'\t';
}

// Walks the line once; `keepRuns` false only drops the codes.
FormattedText Parse(QStringView line, bool keepRuns)
{
    FormattedText result;
    result.text.reserve(line.size());
    StyleRun current;
    StyleRun emitted;   // the style the text written so far ends in
    for (qsizetype i = 0; i < line.size();) {
        const char16_t c = line[i].unicode();
        if (IsShown(c)) {
            // A run starts only where text follows, so codes that cancel out leave none.
            if (keepRuns && !SameStyle(current, emitted)) {
                current.start = int(result.text.size());
                result.runs.append(current);
                emitted = current;
            }
            result.text.append(line[i++]);
            continue;
        }
        ++i;
        switch (c) {
        case IrcCode::Bold: current.flags ^= StyleBold; break;
        case IrcCode::Italic: current.flags ^= StyleItalic; break;
        case IrcCode::Underline: current.flags ^= StyleUnderline; break;
        case IrcCode::Strikethrough: current.flags ^= StyleStrikethrough; break;
        case IrcCode::Monospace: current.flags ^= StyleMonospace; break;
        case IrcCode::Reverse: current.flags ^= StyleReverse; break;
        case IrcCode::Reset: current = StyleRun(); break;
        case IrcCode::Colour: {
            const int foreground = ReadColourNumber(line, i);
            if (foreground < 0) {
                current.foreground = current.background = 0;
                break;
            }
            current.foreground = IrcColourRgb(foreground);
            if (i + 1 < line.size() && line[i] == u',' && IsDigit(line[i + 1])) {
                ++i;
                current.background = IrcColourRgb(ReadColourNumber(line, i));
            }
            break;
        }
        case IrcCode::HexColour: {
            quint32 colour = 0;
            if (!ReadHexColour(line, i, colour)) {
                current.foreground = current.background = 0;
                break;
            }
            current.foreground = colour;
            qsizetype next = i + 1;
            if (i < line.size() && line[i] == u',' && ReadHexColour(line, next, colour)) {
                current.background = colour;
                i = next;
            }
            break;
        }
        default:
            break;   // any other control character is left out
        }
    }
    return result;
}
} // namespace

quint32 IrcColourRgb(int number)
{
    return number >= 0 && number < int(ColourTable.size()) ? Opaque | ColourTable[number] : 0;
}

bool IsPlainText(QStringView line)
{
    // Every line of a flood passes here: four characters at a time, as one 64-bit word. A word
    // holding a character below 0x20 or a 0x7F is looked at closely (it may be a tab).
    constexpr quint64 Lanes = 0x0001000100010001u;
    constexpr quint64 High = 0x8000 * Lanes;
    const auto hasBelow = [](quint64 word, quint64 n) { return (word - n * Lanes) & ~word & High; };
    const char16_t *c = line.utf16();
    const char16_t *end = c + line.size();
    for (; end - c >= 4; c += 4) {
        quint64 word;
        std::memcpy(&word, c, sizeof word);
        if ((hasBelow(word, 0x20) || hasBelow(word ^ 0x7F * Lanes, 1))
            && !(IsShown(c[0]) && IsShown(c[1]) && IsShown(c[2]) && IsShown(c[3])))
            return false;
    }
    for (; c != end; ++c)
        if (!IsShown(*c))
            return false;
    return true;
}

FormattedText ParseFormatting(QStringView line)
{
    if (IsPlainText(line))
        return {line.toString(), {}};
    return Parse(line, true);
}

QString StripFormatting(QStringView line)
{
    return IsPlainText(line) ? line.toString() : Parse(line, false).text;
}
