#pragma once

#include "LoopbackRelay.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/RawIrcClient.h"

#include "core/ClientManager.h"
#include "windows/MainWindow.h"

#include <QPair>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

class InputLine;
class RichTextView;
class ChannelWindow;
class QueryWindow;

// The whole client against a real ngircd: the main window with its dialog layer, offscreen,
// with its own program directory (TARVEX_HOME in a temporary folder) whose settings name the
// relay's loopback address; the relay forwards port 6667 there to the server's free port.
// Questions are answered by `answer` (No without one) and recorded.
class E2eFixture
{
public:
    struct Settings {
        QString nick = QStringLiteral("tester");
        int retries = 0;
        QString quitMessage = QStringLiteral("See you");
        QString pingReply = QStringLiteral("pong-reply");
        bool realQuestions = false;   // the frame's own message boxes instead of `answer`
        bool scripts = false;         // the dialog layer with the script host and editor
        QString theme = QStringLiteral("classic");   // [DISPLAY] THEME: the lines these tests read
    };

    E2eFixture() : E2eFixture(Settings()) {}
    explicit E2eFixture(const Settings &settings);
    ~E2eFixture();

    // Starts the server and points the relay at it; false (with why in error()) on failure.
    bool startServer();
    // Restarts a stopped server (it comes back on a new free port) and points the relay there.
    bool restartServer();
    QString error() const { return m_error; }

    NgircdServer &server() { return m_server; }
    LoopbackRelay &relay() { return m_relay; }
    MainWindow &frame() { return *m_frame; }
    ClientManager &client() { return *m_frame->client(); }
    QString home() const { return m_home.path(); }
    QString downloads() const { return m_home.downloads(); }

    // File > Connect, then waits for the server's welcome in the console.
    bool connectFromMenu();
    // startServer() and connectFromMenu(); a failure is also written as a warning.
    bool startAndConnect();
    // "/join" typed in the console; waits for the channel window with the user's own nick listed.
    ChannelWindow *joinFromConsole(const QString &channel);
    // A peer line sent by `nick` as the server relays it: ":nick!user@host " + rest (a pattern).
    static QRegularExpression fromNick(const QString &nick, const QString &rest);
    // A peer session registered with the server under `nick`.
    std::unique_ptr<RawIrcClient> peer(const QString &nick);

    RichTextView *consoleText();
    InputLine *consoleInput();
    ChannelWindow *channel(const QString &name);
    QueryWindow *message(const QString &nick);

    // Focuses the input line, types the text key by key and presses Enter.
    static void type(InputLine *input, const QString &text);
    // Waits until the view shows a line containing `text`.
    static bool waitForText(RichTextView *view, const QString &text, int timeoutMs = 5000);
    // The colour of the last line of the view that contains `text` (invalid when none).
    static QColor colourOf(RichTextView *view, const QString &text);

    std::function<bool(const QString &question)> answer;
    QList<QPair<QString, QString>> questions;   // (question, title)

private:
    Settings m_settings;
    ProgramHome m_home;
    NgircdServer m_server;
    LoopbackRelay m_relay;
    std::unique_ptr<MainWindow> m_frame;
    QString m_error;
};
