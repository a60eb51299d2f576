#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// Loopback ports for the servers the tests start.

// A loopback port that is free right now (the server binds it a moment later).
inline int FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

inline bool LoopbackPortAccepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    const bool up = socket.waitForConnected(200);
    socket.abort();
    return up;
}

// Starts a test server on free loopback ports (and a TLS port when asked): a port can be taken
// between the probe and the bind, so a few choices are tried. `prepare` writes what the server
// needs for the chosen ports and `launch` starts it; both set `error` when they fail, and a
// failed `prepare` ends the tries.
inline bool StartOnFreePorts(bool tls, int &port, int &tlsPort, QString &error, const std::function<bool()> &prepare,
                             const std::function<bool()> &launch)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = FreeLoopbackPort();
        tlsPort = tls ? FreeLoopbackPort() : 0;
        if (port == 0 || (tls && (tlsPort == 0 || tlsPort == port))) {
            error = QStringLiteral("no free loopback port");
            return false;
        }
        if (!prepare())
            return false;
        if (launch())
            return true;
    }
    return false;
}
