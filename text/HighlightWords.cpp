#include "text/HighlightWords.h"

#include <algorithm>
#include <utility>

namespace {
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool IsAscii(QStringView text)
{
    char16_t bits = 0;   // no early exit: the loop is vectorised, and lines are short
    for (const QChar c : text)
        bits |= c.unicode();
    return bits < 0x80;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// No letter, digit or underscore right before or after `word` at `at`, where it has one there.
bool IsWholeWordAt(QStringView text, qsizetype at, QStringView word)
{
    const qsizetype end = at + word.size();
    const bool startsWord = at == 0 || !IsWordCharacter(text.at(at - 1)) || !IsWordCharacter(word.front());
    const bool endsWord = end == text.size() || !IsWordCharacter(text.at(end)) || !IsWordCharacter(word.back());
    return startsWord && endsWord;
}

// Both texts ASCII (nearly all chat lines and nicks): comparing lower-case ASCII letters gives
// the answer of Qt's search, which folds every character through the Unicode tables, many times
// faster. The word's first letter is found in either case by Qt's vectorised search for one
// character, each case looked for again only once passed.
bool ContainsWholeAsciiWord(QStringView text, QStringView word)
{
    if (word.size() > text.size())
        return false;
    const QStringView starts = text.first(text.size() - word.size() + 1);   // where the word fits
    const char16_t *chars = text.utf16();
    const char16_t *wanted = word.utf16();
    const QChar lower(AsciiLower(wanted[0])), upper(AsciiUpper(wanted[0]));
    qsizetype nextLower = starts.indexOf(lower);
    qsizetype nextUpper = upper == lower ? -1 : starts.indexOf(upper);
    for (;;) {
        const qsizetype at = nextLower < 0 ? nextUpper : nextUpper < 0 ? nextLower : std::min(nextLower, nextUpper);
        if (at < 0)
            return false;
        qsizetype i = 1;
        while (i < word.size() && AsciiLower(chars[at + i]) == AsciiLower(wanted[i]))
            ++i;
        if (i == word.size() && IsWholeWordAt(text, at, word))
            return true;
        if (at == nextLower)
            nextLower = starts.indexOf(lower, at + 1);
        else
            nextUpper = starts.indexOf(upper, at + 1);
    }
}

// `word` occurs in `text` with no letter, digit or underscore right before or after it.
bool ContainsWholeWord(QStringView text, bool asciiText, QStringView word, bool asciiWord)
{
    if (asciiText && asciiWord)
        return ContainsWholeAsciiWord(text, word);
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        if (IsWholeWordAt(text, at, word))
            return true;
    }
    return false;
}
} // namespace

HighlightMatcher::HighlightMatcher(const QString &words, const QString &nick) : m_words(words), m_nick(nick)
{
    auto add = [this](QStringView word) {
        if (word.isEmpty())
            return;
        const bool ascii = IsAscii(word);
        for (const Word &known : std::as_const(m_list))
            if (known.ascii == ascii && known.text.compare(word, Qt::CaseInsensitive) == 0)
                return;   // the same word again finds nothing more
        m_list.append({word.toString(), ascii});
    };
    add(nick);
    for (const QStringView word : QStringView(words).tokenize(u' ', Qt::SkipEmptyParts))
        for (const QStringView part : word.tokenize(u',', Qt::SkipEmptyParts))
            add(part.trimmed());
}

bool HighlightMatcher::matches(const QString &message) const
{
    if (m_list.isEmpty())
        return false;
    const bool asciiMessage = IsAscii(message);
    for (const Word &word : m_list)
        if (ContainsWholeWord(message, asciiMessage, word.text, word.ascii))
            return true;
    return false;
}

bool ContainsHighlight(const QString &message, const QString &words, const QString &nick)
{
    return HighlightMatcher(words, nick).matches(message);
}
