/*
 * Runs the real main window inside the test process and drives it by its menu action and by typed
 * keys, while peers dial the server directly. The settings are written once, before the window is
 * built, and name the relay; where the relay leads is set by startServer(), so that has to come
 * before connectFromMenu(). The waiting helpers keep the event loop running, which the client, the
 * relay and the peers all need to make progress.
 */
#include "E2eFixture.h"

#include "dialogs/BotSetupDialog.h"
#include "dialogs/SetupDialog.h"
#include "dialogs/SettingsDialogs.h"
#include "editor/ScriptDialogs.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"
#include "windows/ConsoleWindow.h"
#include "windows/ChannelWindow.h"
#include "windows/NickList.h"
#include "windows/QueryWindow.h"
#include "core/WindowRegistry.h"

#include <QAction>
#include <QTest>
#include <QTextBlock>

E2eFixture::E2eFixture(const Settings &settings) : m_settings(settings)
{
    // The relay is a member and starts listening in its own constructor, so its address is known
    // here, before a server runs.
    m_home.writeSettings(UserSettings(m_relay.address(), settings.nick, settings.retries)
                         + QStringList{QStringLiteral("CLIENT/REALNAME=End To End"),
                                       QStringLiteral("CLIENT/QUIT=") + settings.quitMessage,
                                       QStringLiteral("CLIENT/PINGREPLY=") + settings.pingReply,
                                       QStringLiteral("DCC/DCCTIMEOUT=30"), QStringLiteral("DCC/DCCSAVEDIR=") + downloads(),
                                       QStringLiteral("DISPLAY/THEME=") + settings.theme});
    // Has to come before the window is built, since the client finds its program directory through
    // TARVEX_HOME.
    m_home.makeCurrent();
    m_frame = std::make_unique<MainWindow>(settings.scripts ? std::make_unique<ScriptDialogs>()
                                                            : std::make_unique<SettingsDialogs>());
    if (!settings.realQuestions) {
        // `answer` is looked up at each question, so a test can set or change it after
        // construction.
        m_frame->setQuestionAnswerForTests([this](const QString &question, const QString &title) {
            questions.append({question, title});
            return answer ? answer(question) : false;
        });
    }
    m_frame->resize(1000, 700);
    m_frame->show();
}

E2eFixture::~E2eFixture()
{
    // The client goes before the server, so it is not there to see a lost connection.
    m_frame.reset();
    m_server.stop();
}

bool E2eFixture::startServer()
{
    if (!m_relay.listening()) {
        m_error = QStringLiteral("relay: ") + m_relay.errorString();
        return false;
    }
    if (!m_server.start()) {
        m_error = m_server.errorString();
        return false;
    }
    m_relay.setTarget(m_server.host(), m_server.port());
    return true;
}

bool E2eFixture::restartServer()
{
    // The relay keeps its address over a restart, so the settings written by the constructor still
    // hold.
    m_server.stop();
    return startServer();
}

bool E2eFixture::connectFromMenu()
{
    QAction *connectItem = m_frame->findChild<QAction *>(QStringLiteral("connect_mnu"));
    if (!connectItem)
        return false;
    connectItem->trigger();
    return waitForText(consoleText(), QStringLiteral("Welcome to the Internet Relay Network"), 10000);
}

bool E2eFixture::startAndConnect()
{
    if (!startServer()) {
        qWarning("%s", qPrintable(error()));
        return false;
    }
    return connectFromMenu();
}

ChannelWindow *E2eFixture::joinFromConsole(const QString &channel)
{
    type(consoleInput(), QStringLiteral("/join ") + channel);
    ChannelWindow *window = nullptr;
    const bool joined = QTest::qWaitFor([&] {
        // Looked up again on each round, because the window may not exist until the server has
        // confirmed the join.
        window = this->channel(channel);
        return window && window->nicklist()->has(client().nickName());
    }, 5000);
    return joined ? window : nullptr;
}

QRegularExpression E2eFixture::fromNick(const QString &nick, const QString &rest)
{
    // The nick is escaped because nicks may hold pattern characters such as [ or |. `rest` is not,
    // so callers escape literal text themselves.
    return QRegularExpression(QStringLiteral("^:") + QRegularExpression::escape(nick) + QStringLiteral("!\\S+ ") + rest);
}

std::unique_ptr<RawIrcClient> E2eFixture::peer(const QString &nick)
{
    auto session = std::make_unique<RawIrcClient>();
    if (!session->connectAndRegister(m_server.host(), m_server.port(), nick))
        return nullptr;
    return session;
}

RichTextView *E2eFixture::consoleText() { return m_frame->consoleWindow()->RTB(); }
InputLine *E2eFixture::consoleInput() { return m_frame->consoleWindow()->inputLine(); }

ChannelWindow *E2eFixture::channel(const QString &name)
{
    WindowView *window = client().chanWins()->find(name);
    return window ? qobject_cast<ChannelWindow *>(window->windowObject()) : nullptr;
}

QueryWindow *E2eFixture::message(const QString &nick)
{
    WindowView *window = client().messWins()->find(nick);
    return window ? qobject_cast<QueryWindow *>(window->windowObject()) : nullptr;
}

void E2eFixture::type(InputLine *input, const QString &text)
{
    input->setFocus();
    QTest::keyClicks(input, text);
    QTest::keyClick(input, Qt::Key_Return);
}

bool E2eFixture::waitForText(RichTextView *view, const QString &text, int timeoutMs)
{
    // Searches the whole text, so a line shown earlier satisfies the wait at once; a null view
    // gives false without waiting.
    return view && QTest::qWaitFor([&] { return view->allText().contains(text); }, timeoutMs);
}

QColor E2eFixture::colourOf(RichTextView *view, const QString &text)
{
    // Goes from the newest line back, so an older line with the same text does not hide the latest
    // one.
    for (int i = view->lineCount() - 1; i >= 0; --i) {
        if (view->lineText(i).contains(text))
            return view->lineColour(i);
    }
    return {};
}
