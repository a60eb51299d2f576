#include "ClientFixture.h"

#include "core/ScriptManager.h"
#include "protocol/IrcEngine.h"
#include "windows/MainWindowDialogs.h"

#include <QTest>

namespace {
class ScriptedDialogs : public BareDialogs
{
public:
    ScriptHostFactory scriptHostFactory() override { return ScriptManager::factory({}); }
};
} // namespace

ClientFixture::ClientFixture(const Settings &settings)
{
    // The client dials port 6667: the server takes a loopback address of its own there.
    m_server.listenOnOwnAddress(6667);
    m_home.writeSettings(UserSettings(m_server.address(), settings.nick, settings.retries)
                         + QStringList{QStringLiteral("CLIENT/REALNAME=Test User"),
                                       QStringLiteral("DCC/DCCTIMEOUT=%1").arg(settings.dccTimeOutSeconds),
                                       QStringLiteral("DCC/DCCSAVEDIR=") + m_home.downloads(),
                                       QStringLiteral("DISPLAY/LAYOUT=") + settings.layout,
                                       QStringLiteral("DISPLAY/THEME=") + settings.theme});
    m_home.makeCurrent();
    m_frame = std::make_unique<MainWindow>(settings.scripting ? std::make_unique<ScriptedDialogs>() : nullptr);
    m_frame->setQuestionAnswerForTests([](const QString &, const QString &) { return false; });
    m_frame->resize(900, 620);
    m_frame->show();
}

bool ClientFixture::connectToServer()
{
    m_frame->connectCommand();
    if (!m_server.waitForClient() || !QTest::qWaitFor([this] { return client().isConnected(); }, 5000))
        return false;
    // Flood control would hold every line past the first burst for a second.
    client().irc()->setFloodControl(10000, 1);
    if (m_server.waitForLine(QStringLiteral("USER ")).isEmpty())
        return false;
    // The server registers the client, which may send its own lines from then on.
    m_server.sendLine(QStringLiteral(":srv 001 %1 :Welcome").arg(client().nickName()));
    return QTest::qWaitFor([this] { return client().irc() && client().irc()->isRegistered(); }, 5000);
}

ChannelView *ClientFixture::join(const QString &channel)
{
    m_server.sendLine(QStringLiteral(":%1!u@localhost JOIN :%2").arg(client().nickName(), channel));
    ChannelView *window = nullptr;
    QTest::qWaitFor([&] { return (window = client().chanWins()->findAs<ChannelView>(channel)) != nullptr; }, 5000);
    return window;
}

bool ClientFixture::sync(const QString &marker)
{
    client().Send(marker + QStringLiteral("\r\n"));
    return !m_server.waitForLine(marker).isEmpty();
}
