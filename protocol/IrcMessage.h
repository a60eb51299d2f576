#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class IrcLineCache;

// One IRC line taken apart (RFC 1459/2812 with IRCv3 message tags):
//   [@tags] [:prefix] command [params] [:trailing]
// The text is UTF-8 when the line is valid UTF-8, otherwise Latin-1 (decided per line).
// Parsing never fails: garbage yields whatever fields it has, an empty line an empty command.
class IrcMessage
{
public:
    // The line may still end in CR LF. Blanks separate fields (runs of blanks count as one);
    // the trailing parameter keeps its blanks and colons.
    static IrcMessage parse(QByteArrayView line);
    // The same, with the strings that recur from line to line (senders, channels, nicks) shared
    // with the earlier lines parsed through the cache instead of decoded afresh.
    static IrcMessage parse(QByteArrayView line, IrcLineCache &cache);

    // A tag value escaped for sending (IRCv3 message tags: ";", blank, backslash, CR and LF).
    static QString escapeTagValue(const QString &value);

    // The nick of a "nick!user@host" prefix (the whole prefix for a server).
    static QString nickOf(const QString &prefix);

    QMap<QString, QString> tags;   // IRCv3 tags, values unescaped; a tag without value maps to ""
    QString prefix;                // without the leading ":"; empty when the line has none
    // The prefix's parts: nick as nickOf() gives it; user and host of "nick!user@host" (host
    // after the last "@", also of "nick@host"); each empty when the prefix has no such part.
    QString nick, user, host;
    QString command;               // as received (a word or a three-digit numeric)
    QStringList params;            // the trailing one without its ":"

    // The numeric's value (1 to 999), or 0 when the command is not three digits.
    int numeric() const;

private:
    static IrcMessage parseWith(QByteArrayView line, IrcLineCache *cache);
};

// What lines parsed one after another share: the senders and words (channels, nicks) of recent
// lines, decoded once, and the storage of a handled line's parameter list. A busy channel's
// line then costs little more than its text. Only plain ASCII is kept (its decoding does not
// depend on the line's encoding), in a few hundred slots paired up, each pair holding the two
// words of its hash used last.
class IrcLineCache
{
public:
    IrcLineCache();
    ~IrcLineCache();
    IrcLineCache(const IrcLineCache &) = delete;
    IrcLineCache &operator=(const IrcLineCache &) = delete;

    // The line was handled to the end: its parameter list's storage serves the next line,
    // unless the list is still shared.
    void recycle(IrcMessage &message);
    void clear();

private:
    friend class IrcMessage;
    // An entry keeps the bytes it was decoded from: a line's bytes are compared with them.
    struct Sender {
        QByteArray bytes;
        QString prefix, nick, user, host;
    };
    struct Word {
        QByteArray bytes;
        QString text;
    };
    static constexpr int SenderSlots = 256;
    static constexpr int WordSlots = 128;
    static constexpr qsizetype MaxWordLength = 64;

    // The sender of this prefix, decoded and taken apart at most once while it stays in its slot.
    const Sender &sender(const char *begin, const char *end);
    QString word(const char *begin, const char *end);
    QStringList takeSpareParams();

    std::unique_ptr<Sender[]> m_senders;   // allocated on first use, as the words
    std::unique_ptr<Word[]> m_words;
    QStringList m_spareParams;
};
