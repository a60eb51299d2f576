#include "core/DccOffer.h"

#include "protocol/IrcMask.h"
#include "text/Common.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// The next blank-separated word; false when no blank follows it (the query is too short).
bool takeWord(QString &rest, QString &word)
{
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    word = rest.left(blank);
    rest = rest.mid(blank + 1);
    return true;
}

// The last word or the next one: the rest up to a blank, or all of it.
QString takeLastOrNext(QString &rest)
{
    QString word;
    if (takeWord(rest, word))
        return word;
    word = rest;
    rest.clear();
    return word;
}

// The offered file name: a name with blanks comes in double quotes (as senders, ours among
// them, write it); false when the query ends before the words that must follow it.
bool takeFileName(QString &rest, QString &name)
{
    if (!rest.startsWith(QLatin1Char('"')))
        return takeWord(rest, name);
    const qsizetype close = rest.indexOf(QStringLiteral("\" "), 1);
    if (close < 0)
        return false;
    name = rest.mid(1, close - 1);
    rest = rest.mid(close + 2);
    return true;
}

// Offers carry the address as a decimal number; senders that use a signed 32-bit integer
// write addresses from 128.0.0.0 up as negative numbers, which stand for the same address.
std::optional<QString> dottedAddress(const QString &text)
{
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    if (!ok || value < -(qint64(1) << 31) || value > 0xFFFFFFFFLL)
        return std::nullopt;
    if (value < 0)
        value += qint64(1) << 32;
    return NumberToDotted(QString::number(value));
}

std::optional<int> portNumber(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

std::optional<qint64> byteCount(const QString &text)
{
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    if (!ok || count < 0 || text.startsWith(QLatin1Char('+')) || text.trimmed() != text)
        return std::nullopt;
    return count;
}

// A token is one word of printable characters.
bool isToken(const QString &text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

std::optional<quint32> ipv4(const QString &address)
{
    bool isIpv4 = false;
    const quint32 value = QHostAddress(address).toIPv4Address(&isIpv4);
    return isIpv4 ? std::optional<quint32>(value) : std::nullopt;
}

} // namespace

std::optional<DccOffer> DccOffer::parse(const QString &nick, const QString &szExtras, QString *problem)
{
    QString unused;
    QString &why = problem ? *problem : unused;
    why.clear();
    const auto refuse = [&why](const QString &reason) {
        why = reason;
        return std::nullopt;
    };
    QString rest = szExtras;
    if (rest.endsWith(QChar(1)))
        rest.chop(1);

    QString type;
    if (!takeWord(rest, type))
        return refuse(rest.trimmed().isEmpty() ? QStringLiteral("the query is empty")
                                               : QStringLiteral("\"%1\" has no further words").arg(rest.left(20)));
    DccOffer offer;
    offer.nick = nick;
    const QString shownType = type.left(20).toUpper();
    type = type.toLower();
    const auto tooShort = [&] { return refuse(QStringLiteral("the %1 query ends too early").arg(shownType)); };

    QString word;
    if (type == QLatin1String("chat")) {
        offer.kind = Kind::Chat;
        if (!takeWord(rest, word))   // the protocol word, not used
            return tooShort();
    } else if (type == QLatin1String("send") || type == QLatin1String("resume") || type == QLatin1String("accept")) {
        offer.kind = type == QLatin1String("send") ? Kind::Send
                     : type == QLatin1String("resume") ? Kind::Resume : Kind::Accept;
        if (!takeFileName(rest, word))
            return refuse(rest.startsWith(QLatin1Char('"')) ? QStringLiteral("the quoted file name is not closed")
                                                            : QStringLiteral("the %1 query ends too early").arg(shownType));
        offer.fileName = FileNameOf(word);
    } else {
        return refuse(QStringLiteral("DCC %1 is not supported").arg(shownType));
    }

    if (offer.kind == Kind::Chat || offer.kind == Kind::Send) {
        if (!takeWord(rest, word))
            return tooShort();
        const std::optional<QString> address = dottedAddress(word);
        if (!address)
            return refuse(QStringLiteral("the address \"%1\" is not an IPv4 number").arg(word.left(24)));
        offer.address = *address;
    }

    // A chat's port may be its last word; every other query has more words after it.
    QString portText;
    if (offer.kind == Kind::Chat)
        portText = takeLastOrNext(rest);
    else if (!takeWord(rest, portText))
        return tooShort();
    const std::optional<int> port = portNumber(portText);
    if (!port)
        return refuse(QStringLiteral("port %1 is not a port number (0 to 65535)").arg(portText.left(24)));
    offer.port = *port;

    if (offer.kind != Kind::Chat) {
        const QString countText = takeLastOrNext(rest);
        const std::optional<qint64> count = byteCount(countText);
        if (!count) {
            const QString what = offer.kind == Kind::Send ? QStringLiteral("size") : QStringLiteral("position");
            return refuse(countText.isEmpty() ? QStringLiteral("the %1 is missing").arg(what)
                                              : QStringLiteral("%1 %2 is not a byte count").arg(what, countText.left(24)));
        }
        if (offer.kind == Kind::Send) {
            offer.size = *count;
            offer.sizeText = countText;
        } else {
            offer.position = *count;
        }
    }

    if (!rest.isEmpty()) {
        if (!isToken(rest))
            return refuse(QStringLiteral("it ends in \"%1\", which is no token").arg(rest.left(24)));
        offer.token = rest;
    }
    // Port 0 means "passive" only with the token that the answer carries back.
    if (offer.port == 0 && offer.token.isEmpty())
        return refuse(QStringLiteral("port 0 without a token"));
    return offer;
}

QString SafeReceivedFileName(const QString &offeredName)
{
    const QString name = FileNameOf(offeredName);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return {};
    }
    return name;
}

QString RefusalOfOfferTarget(const QString &address, int port)
{
    if (port > 0 && port < 1024)
        return QStringLiteral("port %1 is a system service's").arg(port);
    const std::optional<quint32> value = ipv4(address);
    if (!value)
        return QStringLiteral("%1 is no address").arg(address);
    if (*value == 0)
        return QStringLiteral("0.0.0.0 is no peer's address");
    if (*value == 0xffffffffu)
        return QStringLiteral("255.255.255.255 is the broadcast address");
    if ((*value >> 28) == 0xe)
        return QStringLiteral("%1 is a multicast address").arg(address);
    return QString();
}

bool IsLocalNetworkAddress(const QString &address)
{
    const QHostAddress host(address);
    if (host.isLoopback() || host.isLinkLocal())
        return true;
    const std::optional<quint32> value = ipv4(address);
    if (!value)
        return host.protocol() == QAbstractSocket::IPv6Protocol && host.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7);
    return (*value >> 24) == 10 || (*value >> 20) == ((172u << 4) | 1) || (*value >> 16) == ((192u << 8) | 168);
}

bool IsLocalHost(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || IsLocalNetworkAddress(host);
}

bool IsAutoAcceptedSender(const QString &masks, const QString &sender)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList entries = masks.split(separators, Qt::SkipEmptyParts);
    return std::any_of(entries.begin(), entries.end(),
                       [&sender](const QString &entry) { return IrcMask::matches(IrcMask::normalised(entry), sender); });
}
