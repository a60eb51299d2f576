#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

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
