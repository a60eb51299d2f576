#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What Tab can complete: nicks in the order offered (recent speakers first), channel names and
// command words (with their "/").
struct CompletionCandidates
{
    QStringList nicks;
    QStringList channels;
    QStringList commands;
};

// Tab completion of an input line. The first Tab completes the word before the cursor: a command
// after "/" at the start of the line, a channel after "#" or "&", otherwise a nick (its mode
// prefix such as "@" ignored), all without regard to case. Further Tabs cycle through the other
// matches and Shift+Tab goes back; any other edit starts afresh (reset()). A nick at the start
// of the line gets `nickSuffix` and a blank, anything else a blank.
class TabCompleter
{
public:
    struct Line
    {
        QString text;
        int cursor = 0;
    };

    // Applies one Tab (or Shift+Tab when `backwards`) to `line`; false when nothing matches.
    bool complete(Line &line, bool backwards, const std::function<CompletionCandidates()> &candidates,
                  const QString &nickSuffix);
    void reset() { m_matches.clear(); }

    // The bare nick of a nick list entry: its leading mode prefixes removed.
    static QString bareNick(const QString &entry);

private:
    QStringList m_matches;    // of the word being completed; empty: no completion under way
    int m_current = -1;
    int m_wordStart = 0;      // where the completed word begins in the line
    int m_insertedLength = 0; // length of the current completion with its suffix
    QString m_after;          // what the completion of the current match appends
    QString m_lastText;       // the line as the last completion left it
};
