#pragma once

#include "tests/support/FakeIrcServer.h"
#include "tests/support/ProgramHome.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/MainWindow.h"

#include <memory>

// A main window with its own program directory (TARVEX_HOME in a temporary folder) whose
// settings point the client at a fake server of its own on a free loopback address, port 6667.
class ClientFixture
{
public:
    struct Settings {
        QString nick = QStringLiteral("tester");
        int retries = 0;
        int dccTimeOutSeconds = 30;
        // A script host (without message boxes) on the program directory.
        bool scripting = false;
        QString layout;   // [DISPLAY] LAYOUT; empty: the default
        QString theme = QStringLiteral("classic");   // [DISPLAY] THEME: the lines these tests read

    };

    ClientFixture() : ClientFixture(Settings()) {}
    explicit ClientFixture(const Settings &settings);

    QString home() const { return m_home.path(); }
    MainWindow &frame() { return *m_frame; }
    ClientManager &client() { return *m_frame->client(); }
    FakeIrcServer &server() { return m_server; }

    // Connects through File > Connect and waits until the client counts itself connected; flood
    // control is opened up for the tests.
    bool connectToServer();
    // The server reports the user's own join; waits for the channel window.
    ChannelView *join(const QString &channel);
    // Makes the client send `marker` and waits for it at the server: every earlier line has
    // arrived by then.
    bool sync(const QString &marker = QStringLiteral("PING :sync"));
    void destroyFrame() { m_frame.reset(); }

private:
    ProgramHome m_home;
    FakeIrcServer m_server;
    std::unique_ptr<MainWindow> m_frame;
};
