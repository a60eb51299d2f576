#include "ClientFixture.h"

#include "core/ScriptManager.h"
#include "protocol/IrcEngine.h"
#include "windows/MainWindowDialogs.h"

#include <QFile>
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
    const QString address = m_server.address();
    qputenv("TARVEX_HOME", m_home.path().toLocal8Bit());
    QFile ini(m_home.filePath(QStringLiteral("tarvex2.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write(QStringLiteral("[CLIENT]\r\nSERVERNAME=%1\r\nNICKNAME=%2\r\nALTNICKNAME=%2_\r\nHIGHLIGHT=%2\r\n"
                                 "RETRIES=%3\r\nUSERNAME=%2\r\nREALNAME=Test User\r\n"
                                 "[DCC]\r\nDCCTIMEOUT=%4\r\nDCCSAVEDIR=%5\r\n[DISPLAY]\r\nLAYOUT=%6\r\n")
                      .arg(address, settings.nick)
                      .arg(settings.retries)
                      .arg(settings.dccTimeOutSeconds)
                      .arg(m_home.filePath(QStringLiteral("downloads")), settings.layout)
                      .toUtf8());
    }
    ini.close();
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
