#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// One IRC line taken apart (RFC 1459/2812 with IRCv3 message tags):
//   [@tags] [:prefix] command [params] [:trailing]
// The text is UTF-8 when the line is valid UTF-8, otherwise Latin-1 (decided per line).
// Parsing never fails: garbage yields whatever fields it has, an empty line an empty command.
class IrcMessage
{
public:
    // The line may still end in CR LF. Blanks separate fields (runs of blanks count as one);
    // the trailing parameter keeps its blanks and colons.
    static IrcMessage parse(const QByteArray &line);

    // A tag value escaped for sending (IRCv3 message tags: ";", blank, backslash, CR and LF).
    static QString escapeTagValue(const QString &value);

    // The nick of a "nick!user@host" prefix (the whole prefix for a server).
    static QString nickOf(const QString &prefix);

    QMap<QString, QString> tags;   // IRCv3 tags, values unescaped; a tag without value maps to ""
    QString prefix;                // without the leading ":"; empty when the line has none
    QString command;               // as received (a word or a three-digit numeric)
    QStringList params;            // the trailing one without its ":"

    // The numeric's value (1 to 999), or 0 when the command is not three digits.
    int numeric() const;
};
