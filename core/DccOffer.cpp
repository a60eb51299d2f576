#include "core/DccOffer.h"

#include "text/Common.h"

namespace {

// The next blank-separated word; false when no blank follows it (the offer is too short).
bool takeWord(QString &rest, QString &word)
{
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    word = rest.left(blank);
    rest = rest.mid(blank + 1);
    return true;
}

// The offered file name: a name with blanks comes in double quotes (as senders, ours among
// them, write it); false when the offer ends before the words that must follow it.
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
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<DccOffer> DccOffer::parse(const QString &nick, const QString &szExtras)
{
    QString rest = szExtras;
    if (rest.endsWith(QChar(1)))
        rest.chop(1);

    QString type;
    if (!takeWord(rest, type))
        return std::nullopt;
    DccOffer offer;
    offer.nick = nick;
    type = type.toLower();

    QString word;
    if (type == QLatin1String("chat")) {
        offer.kind = Kind::Chat;
        if (!takeWord(rest, word))   // the protocol word, not used
            return std::nullopt;
    } else if (type == QLatin1String("send")) {
        offer.kind = Kind::Send;
        if (!takeFileName(rest, word))
            return std::nullopt;
        offer.fileName = FileNameOf(word);
    } else {
        return std::nullopt;
    }

    if (!takeWord(rest, word))
        return std::nullopt;
    const std::optional<QString> address = dottedAddress(word);
    if (!address)
        return std::nullopt;
    offer.address = *address;

    QString portText = rest;
    if (offer.kind == Kind::Send && !takeWord(rest, portText))
        return std::nullopt;
    const std::optional<int> port = portNumber(portText);
    if (!port)
        return std::nullopt;
    offer.port = *port;

    if (offer.kind == Kind::Send) {
        bool ok = false;
        offer.size = rest.toLongLong(&ok);
        if (!ok || offer.size < 0 || rest.startsWith(QLatin1Char('+')) || rest.trimmed() != rest)
            return std::nullopt;
        offer.sizeText = rest;
    }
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
