#pragma once

#include <QString>
#include <QStringView>

// The status prefixes of channel members ("@" operator, "+" voice ...) in the order the server
// ranks them (its PREFIX feature, highest first: "(qaohv)~&@%+"). A member's prefixes are kept
// as a set, written highest first, so that taking one status leaves the others: after "+ov x x"
// and "-o x" the member still has "+". Names replies may list several prefixes ("@+x", with
// multi-prefix) or only the highest one.
class MemberPrefixes
{
public:
    // `modes` and `symbols` pair up letter by letter ("ov", "@+"); pairs past the shorter are dropped.
    explicit MemberPrefixes(const QString &modes = QStringLiteral("ov"), const QString &symbols = QStringLiteral("@+"));

    QString modes() const { return m_modes; }
    QString symbols() const { return m_symbols; }

    // The symbol a mode letter gives ("o" -> "@"); a null QChar for a letter that gives none.
    QChar symbolOfMode(QChar letter) const;
    bool isSymbol(QChar c) const { return m_symbols.contains(c); }

    // A names entry taken apart: its leading prefix symbols (in rank order, duplicates dropped)
    // and the nick after them.
    struct Entry
    {
        QString prefixes;
        QString nick;
    };
    Entry split(QStringView entry) const;

    // `prefixes` with `symbol` added or taken away, highest first. A symbol the server does not
    // rank changes nothing.
    QString with(const QString &prefixes, QChar symbol) const;
    QString without(const QString &prefixes, QChar symbol) const;
    // The prefixes after one mode letter ("+o" / "-v") was applied to them.
    QString applyMode(const QString &prefixes, QChar sign, QChar letter) const;

    // 0 for the highest rank, symbols().size() for a member without prefix.
    int rank(const QString &prefixes) const;
    // Operator or higher ("@" and every symbol ranked above it; the highest when there is no "@").
    bool isOperator(const QString &prefixes) const;
    // Whether a member with these prefixes may set the topic of a channel with these modes: on a
    // channel with "t" only half-operators ("%") and higher, else anyone.
    bool maySetTopic(const QString &prefixes, const QString &channelModes) const;

private:
    // The rank of one symbol at which a status counts; size() when the server has no such symbol.
    int rankOf(QChar symbol) const;

    QString m_modes;
    QString m_symbols;
};
