#include "core/NetworkProxy.h"

#include <QStringList>

namespace {
QString KindWord(IrcProxySettings::Kind kind)
{
    switch (kind) {
    case IrcProxySettings::Kind::Socks5:
        return QStringLiteral("socks5");
    case IrcProxySettings::Kind::Http:
        return QStringLiteral("http");
    case IrcProxySettings::Kind::System:
        return QStringLiteral("system");
    case IrcProxySettings::Kind::None:
        break;
    }
    return QString();
}

bool HasHost(IrcProxySettings::Kind kind)
{
    return kind == IrcProxySettings::Kind::Socks5 || kind == IrcProxySettings::Kind::Http;
}

QString HostPort(const IrcProxySettings &proxy)
{
    // An IPv6 address keeps its colons apart from the port's.
    const QString host = proxy.host.contains(u':') ? u'[' + proxy.host + u']' : proxy.host;
    return host + u':' + QString::number(proxy.port);
}
} // namespace

QString ProxyText(const IrcProxySettings &proxy)
{
    const QString word = KindWord(proxy.kind);
    return HasHost(proxy.kind) ? word + u' ' + HostPort(proxy) : word;
}

std::optional<IrcProxySettings> ParseProxyText(const QString &text, QString *problem)
{
    const auto fail = [problem](const QString &reason) -> std::optional<IrcProxySettings> {
        if (problem)
            *problem = reason;
        return std::nullopt;
    };
    IrcProxySettings proxy;
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return proxy;
    const QString kind = words.constFirst().toLower();
    if (kind == QLatin1String("none") && words.size() == 1)
        return proxy;
    if (kind == QLatin1String("system") && words.size() == 1) {
        proxy.kind = IrcProxySettings::Kind::System;
        return proxy;
    }
    if (kind == QLatin1String("socks5"))
        proxy.kind = IrcProxySettings::Kind::Socks5;
    else if (kind == QLatin1String("http"))
        proxy.kind = IrcProxySettings::Kind::Http;
    else
        return fail(QStringLiteral("\"%1\" is not a proxy (socks5 host:port, http host:port or system)").arg(text));
    if (words.size() != 2)
        return fail(QStringLiteral("\"%1\" needs the proxy's host and port (%2 host:port)").arg(text, kind));
    const QString address = words.at(1);
    const qsizetype colon = address.lastIndexOf(u':');
    QString host = colon > 0 ? address.left(colon) : QString();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool number = false;
    const int port = colon > 0 ? address.mid(colon + 1).toInt(&number) : 0;
    proxy.host = host;
    proxy.port = number && port > 0 && port <= 65535 ? quint16(port) : 0;
    if (host.isEmpty() || proxy.port == 0)
        return fail(QStringLiteral("\"%1\" needs the proxy's host and a port from 1 to 65535").arg(text));
    return proxy;
}

QString ProxyProblem(const IrcProxySettings &proxy)
{
    if (!HasHost(proxy.kind))
        return QString();
    if (proxy.host.trimmed().isEmpty() || proxy.host.contains(u' '))
        return QStringLiteral("The proxy needs a host without blanks.");
    if (proxy.port == 0)
        return QStringLiteral("The proxy needs a port from 1 to 65535.");
    for (const QString &field : {proxy.host, proxy.user, proxy.password})
        if (field.contains(u'\n') || field.contains(u'\r'))
            return QStringLiteral("The proxy's fields cannot hold line breaks.");
    return QString();
}

QString ProxyDescription(const IrcProxySettings &proxy)
{
    switch (proxy.kind) {
    case IrcProxySettings::Kind::Socks5:
        return QStringLiteral("SOCKS5 proxy ") + HostPort(proxy);
    case IrcProxySettings::Kind::Http:
        return QStringLiteral("HTTP proxy ") + HostPort(proxy);
    case IrcProxySettings::Kind::System:
        return QStringLiteral("the system's proxy");
    case IrcProxySettings::Kind::None:
        break;
    }
    return QString();
}
