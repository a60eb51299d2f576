/*
 * Cuts an address apart from left to right: the scheme, the authority up to the first slash, the
 * host and port inside it, then the comma-separated channels. A wrong scheme, host or port rejects
 * the whole address, while an unusable channel is only left out.
 */
#include "core/IrcUrl.h"

#include <QUrl>

#include <algorithm>

namespace {
bool IsChannelStart(QChar c)
{
    return QStringLiteral("#&+!").contains(c);
}
} // namespace

std::optional<IrcUrl> ParseIrcUrl(const QString &text)
{
    IrcUrl url;
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1String("ircs://"), Qt::CaseInsensitive)) {
        url.tls = true;
        rest = rest.mid(7);
    } else if (rest.startsWith(QLatin1String("irc://"), Qt::CaseInsensitive)) {
        rest = rest.mid(6);
    } else {
        return std::nullopt;
    }
    // "#" starts the channel here, not a URL fragment: split by hand.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QString() : rest.mid(slash + 1);
    authority = authority.section(QLatin1Char('@'), -1);   // no user part is used
    qsizetype colon = -1;
    if (authority.startsWith(QLatin1Char('['))) {   // [IPv6]:port
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        url.host = authority.mid(1, close - 1);
        // Searching from the closing bracket skips the colons of the address itself: "[::1]:6697"
        // gives host "::1" and port 6697.
        colon = authority.indexOf(QLatin1Char(':'), close);
    } else {
        colon = authority.lastIndexOf(QLatin1Char(':'));
        url.host = colon < 0 ? authority : authority.left(colon);
    }
    if (colon >= 0) {
        bool ok = false;
        url.port = authority.mid(colon + 1).toInt(&ok);
        // A colon with nothing after it fails the conversion and is rejected too. Port 0 is
        // refused because 0 in the result means that no port was given.
        if (!ok || url.port < 1 || url.port > 65535)
            return std::nullopt;
    }
    static const QString forbidden = QStringLiteral(" \r\n\t");
    if (url.host.isEmpty() || std::any_of(url.host.cbegin(), url.host.cend(),
                                          [](QChar c) { return forbidden.contains(c); }))
        return std::nullopt;
    for (const QString &part : path.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString channel = QUrl::fromPercentEncoding(part.toUtf8()).trimmed();
        if (channel.isEmpty() || channel.contains(QLatin1Char(' ')) || channel.contains(QLatin1Char('\r'))
            || channel.contains(QLatin1Char('\n')))
            continue;
        // "qt,&local" gives "#qt" and "&local": a name that already has a channel prefix keeps it.
        if (!IsChannelStart(channel.front()))
            channel.prepend(QLatin1Char('#'));
        url.channels.append(channel);
    }
    return url;
}
