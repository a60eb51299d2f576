// The dialog layer plugged into the real main window, with its program folder in TARVEX_HOME.
#include "core/ClientManager.h"
#include "core/Settings.h"
#include "protocol/BotEngine.h"
#include "dialogs/AddServerDialog.h"
#include "dialogs/BotSetupDialog.h"
#include "dialogs/BotUserList.h"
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

// Builds a real MainWindow around a real SettingsDialogs and drives it through toolbar actions and
// bot signals. The frame takes ownership of the dialog layer, so each test keeps a raw pointer to
// look inside it. The dialogs are created on demand: by the first toolbar command, or for Bot
// Setup also by the first bot login. The program folder in m_home is shared by both tests and has
// to be prepared before a frame is made.
class TestDialogsInFrame : public QObject
{
    Q_OBJECT

    ProgramHome m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Must come before the first MainWindow, since the tests pass the frame no folder of its
        // own.
        m_home.makeCurrent();
        QVERIFY(CompleteSettingsFile(m_home.iniPath()));
        // FrameNick is the value the Setup dialog's nickname field is checked against later, which
        // shows that the dialog got it from this file by way of the frame's client.
        m_home.writeSettings({IdentPortSetting(), QStringLiteral("CLIENT/NICKNAME=FrameNick")});
    }

    void frameLoadsShowsAndUnloadsTheDialogs()
    {
        auto owned = std::make_unique<SettingsDialogs>();
        // Taken before the move below, which leaves the unique_ptr empty.
        SettingsDialogs *dialogs = owned.get();
        auto frame = std::make_unique<MainWindow>(std::move(owned));

        // Built when first shown; the bot carried its handle from the start.
        QVERIFY(!dialogs->botSetup());
        BotEngine *bot = frame->client()->bot();
        const quint32 botWindow = bot->property("hWnd").toUInt();
        // The handle exists although no dialog does yet; the dialog built later has to take over
        // this same number.
        QVERIFY(botWindow != 0);
        QVERIFY(!dialogs->setup());   // loaded when first shown

        frame->toolbarButton("bot setup")->trigger();
        QPointer<BotSetupDialog> botSetup = dialogs->botSetup();
        QVERIFY(botSetup);
        QCOMPARE(botSetup->handle(), botWindow);
        QCOMPARE(botSetup->property("hWnd").toUInt(), botWindow);
        QCOMPARE(botSetup->findChild<QLineEdit *>("Text2")->text(), QString::number(bot->port()));
        QCOMPARE(frame->botUserList(), botSetup->userList());
        QVERIFY(botSetup->isVisible());
        // It has the frame as parent and is still a top-level window of its own, not a child drawn
        // inside the frame.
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
        // A QPointer turns null when its object is destroyed. The frame object is still held by
        // its unique_ptr here, so these checks need close() itself to destroy the dialogs, not the
        // frame's destructor.
        QVERIFY(!botSetup);
        QVERIFY(!setup);
        QVERIFY(!addHost);
    }

    void firstBotLoginBuildsTheHiddenBotSetup()
    {
        auto owned = std::make_unique<SettingsDialogs>();
        SettingsDialogs *dialogs = owned.get();
        auto frame = std::make_unique<MainWindow>(std::move(owned));
        QVERIFY(!dialogs->botSetup());

        // A bot user logs in before anyone opened the window: the list that shows it is built.
        Q_EMIT frame->client()->bot()->onUserJoin(QStringLiteral("carol"), QStringLiteral("host"), 1);
        QPointer<BotSetupDialog> botSetup = dialogs->botSetup();
        QVERIFY(botSetup);
        QVERIFY(!botSetup->isVisible());
        QCOMPARE(botSetup->handle(), frame->client()->bot()->property("hWnd").toUInt());
        // The cast gives null if the list is of another class, so it is tested before the row is
        // looked up.
        auto *users = dynamic_cast<BotUserList *>(botSetup->userList());
        QVERIFY(users && users->row("carol"));
        frame->toolbarButton("bot setup")->trigger();
        QCOMPARE(dialogs->botSetup(), botSetup.data());   // the same window is shown
        QVERIFY(botSetup->isVisible());
    }
};

QTEST_MAIN(TestDialogsInFrame)
#include "tst_dialogs_in_frame.moc"
