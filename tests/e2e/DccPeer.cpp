#include "DccPeer.h"

#include <QHostAddress>

DccPeer::DccPeer()
{
    m_window.setProperty("hWnd", quint32(0x7e2e0001));
    engine.setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    engine.setLineSender([this](const QString &line) { irc.send(line.trimmed().toUtf8()); });
    connect(&engine, &DccEngine::onAddDCCConn, this, [this](RoutedObject *ob) {
        ++live;
        router.Register(ob, SocketRouter::SocketMessage);
    });
    connect(&engine, &DccEngine::onDelDCCConn, this, [this](RoutedObject *ob) {
        --live;
        router.Unregister(ob, SocketRouter::SocketMessage);
    });
    connect(&engine, &DccEngine::onWindowOutput, this, [this](const QString &line, QObject *) { chatLines << line; });
    connect(&engine, &DccEngine::onDCCFileDone, this, [this] { ++filesDone; });
    connect(&engine, &DccEngine::onDCCFailed, this, [this](const QString &reason, QObject *) { failures << reason; });
}

bool DccPeer::connectTo(const QString &host, int port, const QString &nick)
{
    return irc.connectAndRegister(host, port, nick);
}
