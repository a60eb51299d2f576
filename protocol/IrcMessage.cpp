#include "protocol/IrcMessage.h"

namespace {

// True when bytes [begin, end) are well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool isValidUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char min2 = 0x80, max2 = 0xBF;   // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                min2 = 0xA0;
            else if (c == 0xED)
                max2 = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                min2 = 0x90;
            else if (c == 0xF4)
                max2 = 0x8F;
        } else {
            return false;
        }
        if (end - p <= extra || p[1] < min2 || p[1] > max2)
            return false;
        for (int i = 2; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

class Decoder
{
public:
    explicit Decoder(bool utf8) : m_utf8(utf8) {}
    QString operator()(const char *begin, const char *end) const
    {
        return m_utf8 ? QString::fromUtf8(begin, end - begin) : QString::fromLatin1(begin, end - begin);
    }

private:
    bool m_utf8;
};

const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && *p == ' ')
        ++p;
    return p;
}

const char *findBlank(const char *p, const char *end)
{
    while (p < end && *p != ' ')
        ++p;
    return p;
}

// IRCv3 tag value escapes: \: ; \s blank, \\ backslash, \r CR, \n LF; any other escaped
// character stands for itself and a lone backslash at the end is dropped.
QString unescapeTagValue(const char *p, const char *end, const Decoder &decode)
{
    const char *scan = p;
    while (scan < end && *scan != '\\')
        ++scan;
    if (scan == end)
        return decode(p, end);
    QByteArray raw;
    raw.reserve(end - p);
    for (; p < end; ++p) {
        if (*p != '\\') {
            raw.append(*p);
            continue;
        }
        if (++p == end)
            break;
        switch (*p) {
        case ':': raw.append(';'); break;
        case 's': raw.append(' '); break;
        case 'r': raw.append('\r'); break;
        case 'n': raw.append('\n'); break;
        default: raw.append(*p); break;
        }
    }
    return decode(raw.constData(), raw.constData() + raw.size());
}

void parseTags(const char *p, const char *end, const Decoder &decode, QMap<QString, QString> &tags)
{
    while (p < end) {
        const char *tagEnd = p;
        while (tagEnd < end && *tagEnd != ';')
            ++tagEnd;
        const char *equals = p;
        while (equals < tagEnd && *equals != '=')
            ++equals;
        if (equals > p) {
            const QString value = equals < tagEnd ? unescapeTagValue(equals + 1, tagEnd, decode) : QString();
            tags.insert(decode(p, equals), value);   // a repeated key: the last one wins
        }
        p = tagEnd + 1;
    }
}

// The commands of nearly every line share one string each instead of a new one per line.
QString commandOf(const char *begin, const char *end, const Decoder &decode)
{
    static const QString common[] = {QStringLiteral("PRIVMSG"), QStringLiteral("NOTICE"), QStringLiteral("JOIN"),
                                     QStringLiteral("PART"), QStringLiteral("QUIT"), QStringLiteral("PING"),
                                     QStringLiteral("MODE"), QStringLiteral("NICK"), QStringLiteral("KICK")};
    const QLatin1StringView received(begin, end - begin);
    for (const QString &command : common) {
        if (command == received)
            return command;
    }
    return decode(begin, end);
}

} // namespace

IrcMessage IrcMessage::parse(const QByteArray &line)
{
    IrcMessage message;
    const char *p = line.constData();
    const char *end = p + line.size();
    while (end > p && (end[-1] == '\n' || end[-1] == '\r'))
        --end;
    const Decoder decode(isValidUtf8(reinterpret_cast<const unsigned char *>(p),
                                     reinterpret_cast<const unsigned char *>(end)));

    p = skipBlanks(p, end);
    if (p < end && *p == '@') {
        const char *tagsEnd = findBlank(p, end);
        parseTags(p + 1, tagsEnd, decode, message.tags);
        p = skipBlanks(tagsEnd, end);
    }
    if (p < end && *p == ':') {
        const char *prefixEnd = findBlank(p, end);
        message.prefix = decode(p + 1, prefixEnd);
        p = skipBlanks(prefixEnd, end);
    }
    const char *commandEnd = findBlank(p, end);
    message.command = commandOf(p, commandEnd, decode);
    p = skipBlanks(commandEnd, end);

    message.params.reserve(4);   // a target and a text, mostly: no growing on the way
    while (p < end) {
        if (*p == ':') {
            message.params.append(decode(p + 1, end));
            break;
        }
        const char *paramEnd = findBlank(p, end);
        message.params.append(decode(p, paramEnd));
        p = skipBlanks(paramEnd, end);
    }
    return message;
}

QString IrcMessage::nickOf(const QString &prefix)
{
    const qsizetype bang = prefix.indexOf(QLatin1Char('!'));
    if (bang >= 0)
        return prefix.left(bang);
    const qsizetype at = prefix.indexOf(QLatin1Char('@'));
    return at >= 0 ? prefix.left(at) : prefix;
}

int IrcMessage::numeric() const
{
    if (command.size() != 3)
        return 0;
    int value = 0;
    for (const QChar c : command) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QString IrcMessage::escapeTagValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case ';': escaped += QLatin1String("\\:"); break;
        case ' ': escaped += QLatin1String("\\s"); break;
        case '\\': escaped += QLatin1String("\\\\"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        case '\n': escaped += QLatin1String("\\n"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}
