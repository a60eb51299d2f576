#include "text/HighlightWords.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool IsAscii(QStringView text)
{
    return QtPrivate::isAscii(text);   // Qt's vectorised test
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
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
// faster. Setting the 0x20 bit lowers an ASCII letter and makes nothing else equal to a
// lower-case one, so the word's first letter is looked for four characters at a time, as one
// 64-bit word, and only the places of a word holding it are compared.
bool ContainsWholeAsciiWord(QStringView text, QStringView word)
{
    if (word.size() > text.size())
        return false;
    constexpr quint64 Lanes = 0x0001000100010001u;
    constexpr quint64 High = 0x8000 * Lanes;
    const char16_t *chars = text.utf16();
    const char16_t *wanted = word.utf16();
    const char16_t first = AsciiLower(wanted[0]);
    const char16_t caseBit = first >= u'a' && first <= u'z' ? 0x20 : 0;
    const qsizetype places = text.size() - word.size() + 1;   // where the word fits
    auto isWordAt = [&](qsizetype at) {
        if ((chars[at] | caseBit) != first)
            return false;
        qsizetype i = 1;
        while (i < word.size() && AsciiLower(chars[at + i]) == AsciiLower(wanted[i]))
            ++i;
        return i == word.size() && IsWholeWordAt(text, at, word);
    };
    qsizetype at = 0;
    for (; places - at >= 4; at += 4) {
        quint64 four;
        std::memcpy(&four, chars + at, sizeof four);
        const quint64 differ = (four | caseBit * Lanes) ^ (first * Lanes);   // a lane of 0: a match
        if ((differ - Lanes) & ~differ & High)
            for (qsizetype k = at; k < at + 4; ++k)
                if (isWordAt(k))
                    return true;
    }
    for (; at < places; ++at)
        if (isWordAt(at))
            return true;
    return false;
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
