#include "protocol/IrcMessage.h"

#include <cstring>
#include <utility>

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

// True when bytes [begin, end) are all below 0x80 (eight at a time).
bool isAscii(const char *p, const char *end)
{
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) & 0x80)
            return false;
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
    const void *blank = p < end ? std::memchr(p, ' ', size_t(end - p)) : nullptr;
    return blank ? static_cast<const char *>(blank) : end;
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
QString commonCommand(const char *begin, const char *end)
{
    struct Common {
        QLatin1StringView bytes;
        QString command;
    };
    static const Common common[] = {
        {QLatin1StringView("PRIVMSG"), QStringLiteral("PRIVMSG")}, {QLatin1StringView("NOTICE"), QStringLiteral("NOTICE")},
        {QLatin1StringView("JOIN"), QStringLiteral("JOIN")},       {QLatin1StringView("PART"), QStringLiteral("PART")},
        {QLatin1StringView("QUIT"), QStringLiteral("QUIT")},       {QLatin1StringView("PING"), QStringLiteral("PING")},
        {QLatin1StringView("MODE"), QStringLiteral("MODE")},       {QLatin1StringView("NICK"), QStringLiteral("NICK")},
        {QLatin1StringView("KICK"), QStringLiteral("KICK")}};
    const qsizetype size = end - begin;
    for (const Common &entry : common) {
        if (entry.bytes.size() == size && std::memcmp(entry.bytes.data(), begin, size_t(size)) == 0)
            return entry.command;
    }
    return QString();
}

// The prefix's parts, as IrcMessage describes them.
void splitPrefix(const QString &prefix, QString &nick, QString &user, QString &host)
{
    nick = IrcMessage::nickOf(prefix);
    const qsizetype bang = prefix.indexOf(QLatin1Char('!'));
    const qsizetype at = prefix.lastIndexOf(QLatin1Char('@'));
    if (bang > 0 && at > bang)
        user = prefix.mid(bang + 1, at - bang - 1);
    if (at >= 0)
        host = prefix.mid(at + 1);
}

// The cache slot of a word: a multiplicative hash of its bytes, eight at a time.
int slotOf(const char *p, const char *end, int slots)
{
    constexpr quint64 Mix = 0x9E3779B97F4A7C15ull;
    quint64 hash = quint64(end - p);
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * Mix;
        hash ^= hash >> 32;
    }
    quint64 rest = 0;
    for (int shift = 0; p < end; ++p, shift += 8)
        rest |= quint64(static_cast<unsigned char>(*p)) << shift;
    hash = (hash ^ rest) * Mix;
    return int((hash ^ (hash >> 29)) % quint64(slots));
}

} // namespace

IrcMessage IrcMessage::parse(QByteArrayView line)
{
    return parseWith(line, nullptr);
}

IrcMessage IrcMessage::parse(QByteArrayView line, IrcLineCache &cache)
{
    return parseWith(line, &cache);
}

IrcMessage IrcMessage::parseWith(QByteArrayView line, IrcLineCache *cache)
{
    IrcMessage message;
    const char *p = line.data();
    const char *end = p + line.size();
    while (end > p && (end[-1] == '\n' || end[-1] == '\r'))
        --end;
    const bool ascii = isAscii(p, end);
    // ASCII reads the same as UTF-8 and Latin-1, and Latin-1 is the cheaper decoding.
    const Decoder decode(!ascii && isValidUtf8(reinterpret_cast<const unsigned char *>(p),
                                               reinterpret_cast<const unsigned char *>(end)));
    const auto shared = [&](const char *begin, const char *wordEnd) {
        return cache && begin < wordEnd && (ascii || isAscii(begin, wordEnd));
    };

    p = skipBlanks(p, end);
    if (p < end && *p == '@') {
        const char *tagsEnd = findBlank(p, end);
        parseTags(p + 1, tagsEnd, decode, message.tags);
        p = skipBlanks(tagsEnd, end);
    }
    if (p < end && *p == ':') {
        const char *prefixEnd = findBlank(p, end);
        if (shared(p + 1, prefixEnd)) {
            const IrcLineCache::Sender &sender = cache->sender(p + 1, prefixEnd);
            message.prefix = sender.prefix;
            message.nick = sender.nick;
            message.user = sender.user;
            message.host = sender.host;
        } else {
            message.prefix = decode(p + 1, prefixEnd);
            splitPrefix(message.prefix, message.nick, message.user, message.host);
        }
        p = skipBlanks(prefixEnd, end);
    }
    const char *commandEnd = findBlank(p, end);
    message.command = commonCommand(p, commandEnd);
    if (message.command.isNull())
        message.command = shared(p, commandEnd) ? cache->word(p, commandEnd) : decode(p, commandEnd);
    p = skipBlanks(commandEnd, end);

    if (cache)
        message.params = cache->takeSpareParams();
    else
        message.params.reserve(4);   // a target and a text, mostly: no growing on the way
    while (p < end) {
        if (*p == ':') {
            message.params.append(decode(p + 1, end));
            break;
        }
        const char *paramEnd = findBlank(p, end);
        message.params.append(shared(p, paramEnd) && paramEnd - p <= IrcLineCache::MaxWordLength
                                  ? cache->word(p, paramEnd)
                                  : decode(p, paramEnd));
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

IrcLineCache::IrcLineCache() = default;
IrcLineCache::~IrcLineCache() = default;

namespace {
// The entry for these bytes among the two slots of their pair, made when neither holds it: the
// one found or made moves to the front, a newcomer pushing out the entry used less recently.
template <typename Entry, typename Make>
Entry &lookUp(Entry *slots, int slotCount, const char *begin, const char *end, Make make)
{
    Entry *pair = slots + (slotOf(begin, end, slotCount / 2) * 2);
    const QByteArrayView bytes(begin, end - begin);
    if (pair[0].bytes == bytes)
        return pair[0];
    if (pair[1].bytes == bytes) {
        std::swap(pair[0], pair[1]);
        return pair[0];
    }
    pair[1] = std::move(pair[0]);
    pair[0] = make(bytes);
    return pair[0];
}
} // namespace

const IrcLineCache::Sender &IrcLineCache::sender(const char *begin, const char *end)
{
    if (!m_senders)
        m_senders = std::make_unique<Sender[]>(SenderSlots);
    return lookUp(m_senders.get(), SenderSlots, begin, end, [](QByteArrayView bytes) {
        Sender sender;
        sender.bytes = bytes.toByteArray();
        sender.prefix = QString::fromLatin1(bytes);
        splitPrefix(sender.prefix, sender.nick, sender.user, sender.host);
        return sender;
    });
}

QString IrcLineCache::word(const char *begin, const char *end)
{
    if (!m_words)
        m_words = std::make_unique<Word[]>(WordSlots);
    return lookUp(m_words.get(), WordSlots, begin, end, [](QByteArrayView bytes) {
        return Word{bytes.toByteArray(), QString::fromLatin1(bytes)};
    }).text;
}

QStringList IrcLineCache::takeSpareParams()
{
    QStringList params = std::exchange(m_spareParams, QStringList());
    if (params.capacity() == 0)
        params.reserve(4);   // a target and a text, mostly: no growing on the way
    return params;
}

void IrcLineCache::recycle(IrcMessage &message)
{
    constexpr qsizetype MaxKeptCapacity = 32;
    if (!message.params.isDetached() || message.params.capacity() > MaxKeptCapacity)
        return;
    message.params.clear();
    m_spareParams = std::move(message.params);
}

void IrcLineCache::clear()
{
    m_senders.reset();
    m_words.reset();
    m_spareParams = QStringList();
}
