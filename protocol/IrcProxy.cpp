#include "protocol/IrcProxy.h"

#include <QNetworkProxyFactory>

QNetworkProxy IrcProxySettings::proxyFor(const QString &serverHost, quint16 serverPort) const
{
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    switch (kind) {
    case Kind::None:
        return proxy;
    case Kind::System: {
        const QNetworkProxyQuery query(serverHost, serverPort, QStringLiteral("irc"), QNetworkProxyQuery::TcpSocket);
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(query);
        for (const QNetworkProxy &candidate : proxies) {
            // A plain HTTP proxy (no CONNECT) cannot carry IRC.
            if (candidate.type() == QNetworkProxy::Socks5Proxy || candidate.type() == QNetworkProxy::HttpProxy) {
                proxy = candidate;
                break;
            }
        }
        if (proxy.type() == QNetworkProxy::NoProxy)
            return proxy;
        break;
    }
    case Kind::Socks5:
        proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, host, port, user, password);
        break;
    case Kind::Http:
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, host, port, user, password);
        break;
    }
    proxy.setCapabilities(proxy.capabilities() | QNetworkProxy::TunnelingCapability
                          | QNetworkProxy::HostNameLookupCapability);
    return proxy;
}
