#pragma once

#include <QList>
#include <QString>

// Whether a message asks for the user's attention: it holds one of the highlight words (blanks
// or commas between them) or the user's own nick, each as a whole word, in any letter case.
// An empty word list highlights only the nick; an empty nick is never matched.
bool ContainsHighlight(const QString &message, const QString &words, const QString &nick);

// The same test with the word list and nick read once, for the many messages that come until
// either changes.
class HighlightMatcher
{
public:
    HighlightMatcher() = default;
    HighlightMatcher(const QString &words, const QString &nick);

    // Made for this word list and nick.
    bool isFor(const QString &words, const QString &nick) const { return words == m_words && nick == m_nick; }
    bool matches(const QString &message) const;

private:
    struct Word {
        QString text;
        bool ascii = true;
    };
    QString m_words, m_nick;
    QList<Word> m_list;   // the nick first, then the words; none twice
};
