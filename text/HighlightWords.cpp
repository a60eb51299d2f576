#include "text/HighlightWords.h"

#include <algorithm>

namespace {
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool IsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Where `word` next occurs in `text` from `from` on, in any letter case. Qt's search folds
// every character through the Unicode tables; where both texts are ASCII (nearly all chat
// lines and nicks), comparing lower-case ASCII letters gives the same answer many times faster.
qsizetype FindFolded(QStringView text, bool asciiText, QStringView word, bool asciiWord, qsizetype from)
{
    if (!asciiText || !asciiWord)
        return text.indexOf(word, from, Qt::CaseInsensitive);
    const char16_t *chars = text.utf16();
    const char16_t *wanted = word.utf16();
    const QChar lower(AsciiLower(wanted[0])), upper(AsciiUpper(wanted[0]));
    const qsizetype last = text.size() - word.size();
    for (qsizetype at = from; at <= last; ++at) {
        // To the word's first letter in either case, by Qt's vectorised search for one character.
        const qsizetype nextLower = text.indexOf(lower, at);
        const qsizetype nextUpper = upper == lower ? -1 : text.indexOf(upper, at);
        at = nextLower < 0 ? nextUpper : nextUpper < 0 ? nextLower : std::min(nextLower, nextUpper);
        if (at < 0 || at > last)
            return -1;
        qsizetype i = 1;
        while (i < word.size() && AsciiLower(chars[at + i]) == AsciiLower(wanted[i]))
            ++i;
        if (i == word.size())
            return at;
    }
    return -1;
}

// `word` occurs in `text` with no letter, digit or underscore right before or after it.
bool ContainsWholeWord(QStringView text, bool asciiText, QStringView word)
{
    if (word.isEmpty())
        return false;
    const bool asciiWord = IsAscii(word);
    for (qsizetype at = FindFolded(text, asciiText, word, asciiWord, 0); at >= 0;
         at = FindFolded(text, asciiText, word, asciiWord, at + 1)) {
        const qsizetype end = at + word.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text.at(at - 1)) || !IsWordCharacter(word.front());
        const bool endsWord = end == text.size() || !IsWordCharacter(text.at(end)) || !IsWordCharacter(word.back());
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

bool ContainsHighlight(const QString &message, const QString &words, const QString &nick)
{
    const bool asciiMessage = IsAscii(message);
    if (ContainsWholeWord(message, asciiMessage, nick))
        return true;
    for (const QStringView word : QStringView(words).tokenize(u' ', Qt::SkipEmptyParts)) {
        for (const QStringView part : word.tokenize(u',', Qt::SkipEmptyParts)) {
            if (ContainsWholeWord(message, asciiMessage, part.trimmed()))
                return true;
        }
    }
    return false;
}
