#pragma once

#include <QNetworkProxy>
#include <QString>

// How one network's connection reaches its server: directly, through the system's proxy, or
// through a SOCKS5 (with an optional user and password) or HTTP CONNECT proxy. The proxy
// resolves the server's host name itself, so that names only it knows (Tor's .onion) work and
// no lookup leaves from here.
struct IrcProxySettings {
    enum class Kind { None, System, Socks5, Http };
    Kind kind = Kind::None;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    // The proxy for a connection to host:port; NoProxy for None (also when the system has none).
    QNetworkProxy proxyFor(const QString &serverHost, quint16 serverPort) const;
};
