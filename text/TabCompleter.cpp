#include "text/TabCompleter.h"

namespace {
constexpr QStringView NickPrefixes = u"~&@%+!";

QStringList Matching(const QStringList &candidates, const QString &prefix, QStringView strip)
{
    QStringList matches;
    for (const QString &candidate : candidates) {
        QString name = candidate;
        while (!strip.isEmpty() && !name.isEmpty() && strip.contains(name.front()))
            name.remove(0, 1);
        if (!name.isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive)
            && !matches.contains(name, Qt::CaseInsensitive))
            matches.append(name);
    }
    return matches;
}
} // namespace

QString TabCompleter::bareNick(const QString &entry)
{
    qsizetype start = 0;
    while (start < entry.size() && NickPrefixes.contains(entry.at(start)))
        ++start;
    return entry.mid(start);
}

bool TabCompleter::complete(Line &line, bool backwards, const std::function<CompletionCandidates()> &candidates,
                            const QString &nickSuffix)
{
    const bool cycling = !m_matches.isEmpty() && line.text == m_lastText
                         && line.cursor == m_wordStart + m_insertedLength;
    if (!cycling) {
        m_matches.clear();
        const int cursor = qBound(0, line.cursor, int(line.text.size()));
        int start = cursor;
        while (start > 0 && line.text.at(start - 1) != u' ')
            --start;
        const QString word = line.text.mid(start, cursor - start);
        if (word.isEmpty())
            return false;
        const CompletionCandidates offered = candidates();
        const bool atLineStart = line.text.left(start).trimmed().isEmpty();
        if (word.startsWith(u'/') && atLineStart) {
            m_matches = Matching(offered.commands, word, {});
            m_after = QStringLiteral(" ");
        } else if (word.startsWith(u'#') || word.startsWith(u'&')) {
            m_matches = Matching(offered.channels, word, {});
            m_after = QStringLiteral(" ");
        }
        if (m_matches.isEmpty()) {
            m_matches = Matching(offered.nicks, bareNick(word), NickPrefixes);
            m_after = atLineStart ? nickSuffix + u' ' : QStringLiteral(" ");
        }
        if (m_matches.isEmpty())
            return false;
        m_wordStart = start;
        m_insertedLength = int(word.size());
        m_current = backwards ? 0 : -1;   // the first step lands on the first (or last) match
    }
    const int count = int(m_matches.size());
    m_current = ((backwards ? m_current - 1 : m_current + 1) % count + count) % count;
    const QString inserted = m_matches.at(m_current) + m_after;
    line.text.replace(m_wordStart, m_insertedLength, inserted);
    m_insertedLength = int(inserted.size());
    line.cursor = m_wordStart + m_insertedLength;
    m_lastText = line.text;
    return true;
}
