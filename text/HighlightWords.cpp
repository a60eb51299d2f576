#include "text/HighlightWords.h"

namespace {
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// `word` occurs in `text` with no letter, digit or underscore right before or after it.
bool ContainsWholeWord(const QString &text, QStringView word)
{
    if (word.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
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
    if (ContainsWholeWord(message, nick))
        return true;
    for (const QStringView word : QStringView(words).tokenize(u' ', Qt::SkipEmptyParts)) {
        for (const QStringView part : word.tokenize(u',', Qt::SkipEmptyParts)) {
            if (ContainsWholeWord(message, part.trimmed()))
                return true;
        }
    }
    return false;
}
