#include "text/MemberPrefixes.h"

MemberPrefixes::MemberPrefixes(const QString &modes, const QString &symbols)
{
    const qsizetype pairs = std::min(modes.size(), symbols.size());
    m_modes = modes.left(pairs);
    m_symbols = symbols.left(pairs);
    if (m_symbols.isEmpty()) {   // a server that ranks nobody still has operators and voice
        m_modes = QStringLiteral("ov");
        m_symbols = QStringLiteral("@+");
    }
}

QChar MemberPrefixes::symbolOfMode(QChar letter) const
{
    const qsizetype at = m_modes.indexOf(letter);
    return at < 0 ? QChar() : m_symbols.at(at);
}

int MemberPrefixes::rankOf(QChar symbol) const
{
    const qsizetype at = m_symbols.indexOf(symbol);
    return at < 0 ? int(m_symbols.size()) : int(at);
}

MemberPrefixes::Entry MemberPrefixes::split(QStringView entry) const
{
    qsizetype length = 0;
    QString prefixes;
    while (length < entry.size() && isSymbol(entry[length])) {
        prefixes = with(prefixes, entry[length]);
        ++length;
    }
    return {prefixes, entry.sliced(length).toString()};
}

QString MemberPrefixes::with(const QString &prefixes, QChar symbol) const
{
    if (!isSymbol(symbol) || prefixes.contains(symbol))
        return prefixes;
    QString result;
    for (const QChar ranked : m_symbols)
        if (ranked == symbol || prefixes.contains(ranked))
            result += ranked;
    return result;
}

QString MemberPrefixes::without(const QString &prefixes, QChar symbol) const
{
    QString result = prefixes;
    result.remove(symbol);
    return result;
}

QString MemberPrefixes::applyMode(const QString &prefixes, QChar sign, QChar letter) const
{
    const QChar symbol = symbolOfMode(letter);
    if (symbol.isNull())
        return prefixes;
    return sign == u'-' ? without(prefixes, symbol) : with(prefixes, symbol);
}

int MemberPrefixes::rank(const QString &prefixes) const
{
    int best = int(m_symbols.size());
    for (const QChar symbol : prefixes)
        best = std::min(best, rankOf(symbol));
    return best;
}

bool MemberPrefixes::isOperator(const QString &prefixes) const
{
    const int op = rankOf(u'@');
    return rank(prefixes) <= (op < m_symbols.size() ? op : 0);
}

bool MemberPrefixes::maySetTopic(const QString &prefixes, const QString &channelModes) const
{
    // "+ntk key": only the letters count, not the parameters after them.
    if (!channelModes.section(u' ', 0, 0).contains(u't'))
        return true;
    const int half = rankOf(u'%') < m_symbols.size() ? rankOf(u'%') : rankOf(u'@');
    return rank(prefixes) <= std::min(half, int(m_symbols.size()) - 1);
}
