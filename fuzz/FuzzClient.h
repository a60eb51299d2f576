// A client manager on light fake windows for the fuzz targets: a session that never reaches a
// server, fed lines and events directly. Rebuilt every so often so that what the windows and
// the unsent queue keep cannot grow without bound over millions of inputs.
#pragma once

#include "FakeWindows.h"

#include "core/ClientManager.h"
#include "protocol/IrcEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <memory>

class FuzzClient
{
public:
    static constexpr int InputsPerClient = 2000;

    // The client for the next input: connected in its own eyes, own nick "fuzz".
    ClientFixture &next()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        static const bool noProxy = [] {   // no proxy look-up per socket
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            return true;
        }();
        (void)noProxy;
        if (!m_fixture || ++m_inputs >= InputsPerClient)
            rebuild();
        return *m_fixture;
    }

    // Closes what the input opened and destroys the windows closed so far.
    void cleanUp()
    {
        m_fixture->client->CleanHouse();
        m_fixture->console().lines.clear();
        m_fixture->console().styles.clear();
        m_fixture->windows.questions.clear();
        m_fixture->windows.chats.clear();
        m_fixture->windows.transfers.clear();
        // Closed sockets let go of their descriptors from the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    void rebuild()
    {
        m_fixture.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_inputs = 0;
        // Accepted offers leave files; a full folder would slow the free-name search down.
        QDir(m_home.filePath(QStringLiteral("in"))).removeRecursively();
        m_fixture = std::make_unique<ClientFixture>(
            m_home.path(),
            QStringList{QStringLiteral("CLIENT/NICKNAME=fuzz"), QStringLiteral("CLIENT/HIGHLIGHT=fuzz"),
                        QStringLiteral("CLIENT/RETRIES=0"), QStringLiteral("DCC/DCCSAVEDIR=") + m_home.filePath("in"),
                        IdentPortSetting()});
        if (m_fixture->scripts)
            m_fixture->scripts->enabled = true;
        // A session that is set up but whose connection attempt never runs (no event loop).
        m_fixture->client->ProcessUserCommands(&m_fixture->console(), QStringLiteral("/server 127.0.0.1 1"), QString());
        m_fixture->client->handleConnected(QStringLiteral("127.0.0.1"));
    }

    QTemporaryDir m_home;
    std::unique_ptr<ClientFixture> m_fixture;
    int m_inputs = 0;
};
