/*
 * Joins a DCC engine to an IRC session of its own and turns the engine's signals into lists and
 * counters that a test can poll.
 */
#include "DccPeer.h"

#include "tests/support/DccRouting.h"

#include <QHostAddress>

DccPeer::DccPeer()
{
    m_window.setProperty("hWnd", quint32(0x7e2e0001));
    engine.setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    // Trimming takes off a line ending, but also spaces at either end of the line.
    engine.setLineSender([this](const QString &line) { irc.send(line.trimmed().toUtf8()); });
    RouteDccConnections(engine, router, this, live);
    connect(&engine, &DccEngine::onWindowOutput, this, [this](const QString &line, QObject *) { chatLines << line; });
    connect(&engine, &DccEngine::onDCCFileDone, this, [this] { ++filesDone; });
    connect(&engine, &DccEngine::onDCCFailed, this, [this](const QString &reason, QObject *) { failures << reason; });
}

bool DccPeer::connectTo(const QString &host, int port, const QString &nick)
{
    return irc.connectAndRegister(host, port, nick);
}
