#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// IRC formatting codes (bold, italic, underline, strikethrough, monospace, reverse, reset, the
// 0x03 colour code with its 99 colours and the 0x04 hex colour code) taken apart into plain text
// and style runs, so that views can draw them and logs and copies can leave them out.

namespace IrcCode {
inline constexpr char16_t Bold = 0x02;
inline constexpr char16_t Colour = 0x03;
inline constexpr char16_t HexColour = 0x04;
inline constexpr char16_t Reset = 0x0F;
inline constexpr char16_t Monospace = 0x11;
inline constexpr char16_t Reverse = 0x16;
inline constexpr char16_t Italic = 0x1D;
inline constexpr char16_t Strikethrough = 0x1E;
inline constexpr char16_t Underline = 0x1F;
} // namespace IrcCode

// Style flags of a run.
enum TextStyleFlag : quint8 {
    StyleBold = 1,
    StyleItalic = 2,
    StyleUnderline = 4,
    StyleStrikethrough = 8,
    StyleMonospace = 16,
    StyleReverse = 32,
};

// From `start` (an index into the plain text) to the next run's start or the end of the text.
// A colour is an opaque 0xAARRGGBB value (alpha 255), or 0 for the line's own colour (foreground)
// or the view's background.
struct StyleRun
{
    int start = 0;
    quint32 foreground = 0;
    quint32 background = 0;
    quint8 flags = 0;

    bool isPlain() const { return foreground == 0 && background == 0 && flags == 0; }
    friend bool operator==(const StyleRun &, const StyleRun &) = default;
};

struct FormattedText
{
    QString text;            // the line without any code
    QList<StyleRun> runs;    // empty when the whole line is in the default style
};

// The colour of a 0x03 colour number (0..98); 0 for 99 (the default) and anything else.
quint32 IrcColourRgb(int number);

// Codes become runs; other control characters (tab aside) are left out, so none shows as a box.
FormattedText ParseFormatting(QStringView line);

// The plain text of ParseFormatting, without building runs.
QString StripFormatting(QStringView line);

// True when the line holds no character that ParseFormatting would change (the common case).
bool IsPlainText(QStringView line);
