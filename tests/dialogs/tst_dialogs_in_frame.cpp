// The dialog layer plugged into the real main window, with its program folder in TARVEX_HOME.
#include "core/ClientManager.h"
#include "core/Settings.h"
#include "protocol/BotEngine.h"
#include "dialogs/AddServerDialog.h"
#include "dialogs/BotSetupDialog.h"
#include "dialogs/SetupDialog.h"
#include "dialogs/SettingsDialogs.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/ProgramHome.h"
#include "text/IniFile.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestDialogsInFrame : public QObject
{
    Q_OBJECT

    ProgramHome m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.makeCurrent();
        QVERIFY(CompleteSettingsFile(m_home.iniPath()));
        m_home.writeSettings({IdentPortSetting(), QStringLiteral("CLIENT/NICKNAME=FrameNick")});
    }

    void frameLoadsShowsAndUnloadsTheDialogs()
    {
        auto owned = std::make_unique<SettingsDialogs>();
        SettingsDialogs *dialogs = owned.get();
        auto frame = std::make_unique<MainWindow>(std::move(owned));

        // Loaded hidden while the client manager was created; its handle is the bot's window.
        QPointer<BotSetupDialog> botSetup = dialogs->botSetup();
        QVERIFY(botSetup);
        QVERIFY(!botSetup->isVisible());
        BotEngine *bot = frame->client()->bot();
        QCOMPARE(bot->property("hWnd").toUInt(), botSetup->handle());
        QCOMPARE(botSetup->findChild<QLineEdit *>("Text2")->text(), QString::number(bot->port()));
        QCOMPARE(frame->botUserList(), botSetup->userList());
        QVERIFY(!dialogs->setup());   // loaded when first shown

        frame->toolbarButton("bot setup")->trigger();
        QVERIFY(botSetup->isVisible());
        QVERIFY(botSetup->isWindow());
        QCOMPARE(botSetup->parentWidget(), frame.get());

        frame->toolbarButton("setup")->trigger();
        QPointer<SetupDialog> setup = dialogs->setup();
        QVERIFY(setup);
        QVERIFY(setup->isVisible());
        QCOMPARE(setup->windowTitle(), QStringLiteral("Setup"));
        QCOMPARE(setup->findChild<QLineEdit *>("Text18")->text(), QStringLiteral("FrameNick"));
        frame->toolbarButton("setup")->trigger();   // a second command shows the same dialog
        QCOMPARE(dialogs->setup(), setup.data());

        QPointer<AddServerDialog> addHost = setup->addHostDialog();
        QVERIFY(frame->close());
        QVERIFY(!botSetup);
        QVERIFY(!setup);
        QVERIFY(!addHost);
    }
};

QTEST_MAIN(TestDialogsInFrame)
#include "tst_dialogs_in_frame.moc"
