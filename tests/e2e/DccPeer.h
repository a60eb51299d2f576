#pragma once

#include "tests/support/RawIrcClient.h"

#include "protocol/DccEngine.h"
#include "protocol/SocketRouter.h"

#include <QObject>
#include <QStringList>

// Another user with a DCC-capable client: an IRC session of its own on the server and a
// DccEngine whose offers go out over that session. Its one window object is the target of
// every DCC event.
class DccPeer : public QObject
{
public:
    DccPeer();

    bool connectTo(const QString &host, int port, const QString &nick);
    QObject *window() { return &m_window; }
    quint32 handle() const { return m_window.property("hWnd").toUInt(); }

    RawIrcClient irc;
    DccEngine engine;
    SocketRouter router;
    QStringList chatLines;   // what arrived over chats
    QStringList failures;
    int filesDone = 0;
    int live = 0;            // open DCC connections

private:
    QObject m_window;
};
