/*
 * Drives the bot setup dialog through its controls and checks the outcome in the dialog, in a bot
 * engine and in the settings file. Each test calls open() first, which builds a new dialog on a
 * settings file in a new temporary directory; the other helpers use that dialog and fail without
 * it. Controls are found by object name, filled in and clicked or committed with Return. Tests of
 * the server attach a local BotEngine with setBotServer and catch its outgoing lines in a list,
 * while account tests read the file back through separate BotAccounts objects.
 */
#include "protocol/BotAccounts.h"
#include "protocol/BotEngine.h"
#include "protocol/SocketRouter.h"
#include "dialogs/BotSetupDialog.h"
#include "dialogs/BotUserList.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "text/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QInputDialog>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Joins both columns of a row with "|", so the whole list compares in one step; a user without a
// command yet reads "alice|".
QStringList Rows(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
    return rows;
}

// Port 0 lets the system pick an unused port. The probe stops listening when it is destroyed on
// return, which frees the port for the bot.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestBotSetup : public QObject
{
    Q_OBJECT

private:
    // The new directory replaces the previous test's, so no account or setting carries over.
    void open()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_dialog = std::make_unique<BotSetupDialog>(settingsFile());
    }
    // Only builds the path. Tests pass it to BotAccounts and IniFile as well, so they read the
    // same file as the dialog.
    QString settingsFile() const { return QDir(m_dir->path()).filePath("tarvex2.ini"); }
    // The type has to match as well as the name. The warning names a control that wasn't found,
    // since callers use the pointer straight away.
    template<class T> T *control(const QString &name) const
    {
        T *found = m_dialog->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    QTreeWidget *userRows() const { return control<QTreeWidget>("ListView1"); }
    // QPushButton::click() does nothing on a disabled button, as for a real user.
    void click(const QString &name) const { control<QPushButton>(name)->click(); }
    QString status() const { return control<QLabel>("Label_status")->text(); }
    // Names in the order the list box shows them, which matters to tests that pick a row by
    // number.
    QStringList accountList() const
    {
        QStringList names;
        auto *list = control<QListWidget>("UList");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Only fills in the fields; nothing is stored until the test clicks Add, Apply Change or
    // another button. The level is looked up by item data, so the wording of the combo box entries
    // doesn't matter.
    void enterAccount(const QString &name, const QString &password, int level) const
    {
        control<QLineEdit>("Text3")->setText(name);
        control<QLineEdit>("Text4")->setText(password);
        auto *levels = control<QComboBox>("Combo1");
        levels->setCurrentIndex(levels->findData(level));
    }
    // setText() alone doesn't commit an edit, so Return is pressed to hand the value to the
    // server. It also bypasses the field's validator, so this is for valid numbers only.
    void enterServerNumber(const QString &field, const QString &text) const
    {
        auto *edit = control<QLineEdit>(field);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Declared before the dialog and so destroyed after it: the settings file's directory outlives
    // its user.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BotSetupDialog> m_dialog;

private Q_SLOTS:
    void windowPagesAndHandle()
    {
        open();
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Bot Setup"));
        auto *tabs = control<QTabWidget>("Tab1");
        // The three lists run in parallel: index i holds the caption, key and page name of one
        // tab.
        const QStringList captions{"Status", "User Manager", "Vocab Manager"};
        const QStringList keys{"status", "usermanager", "vocabmanager"};
        const QStringList frames{"status_fr", "userman_fr", "vocabman_fr"};
        QCOMPARE(tabs->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tabs->tabText(i), captions[i]);
            QCOMPARE(tabs->tabBar()->tabData(i).toString(), keys[i]);
            QCOMPARE(tabs->widget(i)->objectName(), frames[i]);
        }
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(userRows()->headerItem()->text(0), QStringLiteral("User"));
        QCOMPARE(userRows()->headerItem()->text(1), QStringLiteral("Last Action Performed"));
        // No server is attached yet, so these are the dialog's own starting values.
        QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>("Text2")->text(), QStringLiteral("7788"));
        QCOMPARE(control<QLineEdit>("Text6")->text(), QStringLiteral("#channel"));
        QCOMPARE(control<QPushButton>("Command4")->text(), QStringLiteral("OK"));

        QVERIFY(m_dialog->handle() != 0);
        QCOMPARE(m_dialog->property("hWnd").toUInt(), m_dialog->handle());
        // A second dialog on the same file still needs a handle of its own, because the handle
        // identifies the window and not its settings.
        BotSetupDialog other(settingsFile());
        QVERIFY(other.handle() != m_dialog->handle());
        // The cast turns the widget pointer into its BotUserListView base, so both sides of the
        // comparison have the same type and point to the same subobject.
        QCOMPARE(m_dialog->userList(), static_cast<BotUserListView *>(
                                           m_dialog->findChild<BotUserList *>("ListView1")));
    }

    void userListFollowsJoinsCommandsAndParts()
    {
        open();   // never shown: the client manager keeps the list while the dialog is hidden
        BotUserListView *users = m_dialog->userList();
        users->addUser("alice", "alice");
        users->addUser("bob", "bob");
        QCOMPARE(Rows(userRows()), (QStringList{"alice|", "bob|"}));

        users->setLastCommand("alice", "<say> hello there");
        // A user's newer command replaces the older one, so just "<op> #chan" is left.
        users->setLastCommand("alice", "<op> #chan");
        QCOMPARE(Rows(userRows()), (QStringList{"alice|<op> #chan", "bob|"}));
        users->setLastCommand("BOB", "<help> ");   // keys ignore letter case
        QCOMPARE(Rows(userRows()), (QStringList{"alice|<op> #chan", "bob|<help> "}));

        users->addUser("alice", "alice");           // a second join keeps one row
        users->setLastCommand("nobody", "<x> y");    // unknown users change nothing
        users->removeUser("nobody");
        QCOMPARE(Rows(userRows()), (QStringList{"alice|<op> #chan", "bob|<help> "}));

        users->removeUser("alice");
        QCOMPARE(Rows(userRows()), (QStringList{"bob|<help> "}));
        // Showing the dialog must not rebuild or clear rows gathered while it was hidden.
        m_dialog->show();
        QCOMPARE(Rows(userRows()), (QStringList{"bob|<help> "}));
    }

    // Kill ends the chosen user's session and Alert sends a line to every user, on a real chat
    // connection logged in to the bot server.
    void killAndAlertActOnLoggedInUsers()
    {
        open();
        // The account has to be in the file before the login below, since the bot checks the
        // password against it.
        QVERIFY(BotAccounts(settingsFile()).setAccount("alice", "pw", 1, 1000));
        SocketRouter router;   // the bot's sockets report through it, as in the client
        BotEngine bot;
        bot.setHWnd(m_dialog->handle());
        router.Register(&bot, SocketRouter::SocketMessage);
        QStringList offers;
        bot.setLineSender([&](const QString &line) { offers << line; });
        bot.setAccountsFile(settingsFile());
        bot.setFailureDelay(1);
        bot.setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
        // These two connections feed the list from the bot's joins and parts; the row counts
        // awaited below depend on them.
        connect(&bot, &BotEngine::onUserJoin, this,
                [&](const QString &user) { m_dialog->userList()->addUser(user, user); });
        connect(&bot, &BotEngine::onUserPart, this, [&](const QString &user) { m_dialog->userList()->removeUser(user); });
        m_dialog->setBotServer(&bot);
        auto *kill = control<QPushButton>("Command2");
        auto *alert = control<QPushButton>("Command3");
        QVERIFY(!m_dialog->findChild<QPushButton *>("Command1"));   // no Start Bot: logins are always answered
        QVERIFY(!kill->isEnabled());
        QVERIFY(!alert->isEnabled());

        bot.BeginLogin("alice");
        QCOMPARE(offers.size(), 1);
        // The port is the last blank-separated field of the offer. An ending such as "
        // 5000\x01\r\n" gives "5000\x01\r\n", then loses the \x01 and the line end to become 5000.
        const quint16 port = quint16(offers.first().section(u' ', -1).remove(u'\x01').trimmed().toUInt());
        QTcpSocket chat;
        chat.connectToHost(QHostAddress::LocalHost, port);
        // This blocks without running the bot's code, but the system completes a connection to a
        // listening socket by itself.
        QVERIFY(chat.waitForConnected(5000));
        const auto nextLine = [&chat] {
            QTest::qWaitFor([&chat] { return chat.canReadLine(); }, 5000);
            return chat.canReadLine() ? QString::fromUtf8(chat.readLine()).trimmed() : QStringLiteral("<none>");
        };
        QCOMPARE(nextLine(), QStringLiteral("Account name:"));
        chat.write("alice\r\n");
        QCOMPARE(nextLine(), QStringLiteral("Password:"));
        chat.write("pw\r\n");
        // The row shows up only after the bot has checked the password and reported the join, so
        // it is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(userRows()->topLevelItemCount(), 1, 5000);
        QVERIFY(alert->isEnabled());
        QVERIFY(!kill->isEnabled());   // no user chosen yet

        // click() doesn't return until the input box closes, so AnswerModal fills it in from a
        // timer that fires inside the box's own event loop.
        const QStringList seen = AnswerModal([&] { alert->click(); }, [](QWidget *modal) {
            auto *input = qobject_cast<QInputDialog *>(modal);
            if (!input)
                return false;
            input->setTextValue("server restarts in 5 minutes");
            input->accept();
            return true;
        });
        // One entry means one box: it was accepted the first time it was seen, and nothing else
        // came up.
        QCOMPARE(seen, QStringList{"QInputDialog"});
        QString received;   // the greeting, then the alert
        // The macro evaluates this again and again, and each try appends what has arrived since,
        // so a message split over several reads is still found.
        QTRY_VERIFY_WITH_TIMEOUT((received += QString::fromUtf8(chat.readAll())).contains("server restarts in 5 minutes\r\n"),
                                 5000);

        // Choosing a row is what enables Kill; Alert needs no choice because it goes to everyone.
        userRows()->setCurrentItem(userRows()->topLevelItem(0));
        QVERIFY(kill->isEnabled());
        kill->click();
        // The chat socket never closes itself here, so its becoming unconnected shows that the bot
        // ended the session.
        QTRY_COMPARE_WITH_TIMEOUT(chat.state(), QAbstractSocket::UnconnectedState, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(userRows()->topLevelItemCount(), 0, 5000);
        QVERIFY(bot.users().isEmpty());
        // The chosen row left with the user, and with the list empty both buttons are off again.
        QVERIFY(!kill->isEnabled());
        QVERIFY(!alert->isEnabled());
    }

    void okAndTheCloseBoxOnlyHide()
    {
        open();
        m_dialog->userList()->addUser("alice", "alice");
        auto *tabs = control<QTabWidget>("Tab1");
        m_dialog->show();
        // Any page but the first will do, as a dialog that went back to its first page would then
        // be noticed.
        tabs->setCurrentIndex(2);
        click("Command4");
        QVERIFY(!m_dialog->isVisible());

        m_dialog->show();
        QCOMPARE(tabs->currentIndex(), 2);   // opens on the page last shown
        const quint32 handle = m_dialog->handle();
        // Becomes null if closing deletes the dialog, which a plain pointer couldn't show.
        QPointer<BotSetupDialog> alive(m_dialog.get());
        QVERIFY(!m_dialog->close());         // the close box is refused: the window only hides
        QVERIFY(!m_dialog->isVisible());
        QVERIFY(alive);
        QCOMPARE(m_dialog->handle(), handle);
        QCOMPARE(Rows(userRows()), (QStringList{"alice|"}));
        // The hidden dialog still takes new users, so hiding has not cut it off from its list.
        m_dialog->userList()->addUser("bob", "bob");
        QCOMPARE(userRows()->topLevelItemCount(), 2);
    }

    void statusPageSetsTheBotServersPortAndLimit()
    {
        open();
        BotEngine bot;
        QStringList offers;
        bot.setLineSender([&](const QString &line) { offers << line; });
        m_dialog->setBotServer(&bot);
        // Attaching a server replaces the dialog's starting values with the server's own.
        QCOMPARE(control<QLineEdit>("Text1")->text(), QString::number(bot.maxConnections()));
        QCOMPARE(control<QLineEdit>("Text2")->text(), QString::number(bot.port()));

        const int port = FreePort();
        enterServerNumber("Text2", QString::number(port));
        QCOMPARE(bot.port(), port);
        bot.BeginLogin("alice");
        QCOMPARE(offers.size(), 1);
        // The blank before and the \x01 after the number make the whole port match, so 5000 isn't
        // found inside 50001.
        QVERIFY2(offers.first().contains(QStringLiteral(" %1\x01").arg(port)), qPrintable(offers.first()));

        // Alice's login still waits on the fixed port, so the next ones are given any free port.
        enterServerNumber("Text2", "0");
        enterServerNumber("Text1", "2");
        QCOMPARE(bot.maxConnections(), 2);
        // Alice's unanswered login counts towards the limit of 2. Bob's makes it full and Carol's
        // sends no offer, which leaves two offers in all.
        bot.BeginLogin("bob");
        bot.BeginLogin("carol");   // a third chat is over the limit
        QCOMPARE(offers.size(), 2);
    }

    // With "any free port" the field shows the port a login listens on while it waits, and
    // leaving the field unchanged does not make that port a setting.
    void portShowsThePortInUse()
    {
        open();
        BotEngine bot;
        QStringList offers;
        bot.setLineSender([&](const QString &line) { offers << line; });
        // A short timeout lets the unanswered offer expire within the five seconds waited for at
        // the end.
        bot.setChatTimeout(1);
        bot.setPort(0);
        m_dialog->setBotServer(&bot);
        auto *port = control<QLineEdit>("Text2");
        QCOMPARE(port->text(), QStringLiteral("0"));
        bot.BeginLogin("alice");
        QCOMPARE(offers.size(), 1);
        QVERIFY(bot.portInUse() > 0);
        QVERIFY2(offers.first().endsWith(QStringLiteral(" %1\x01\r\n").arg(bot.portInUse())), qPrintable(offers.first()));
        QCOMPARE(port->text(), QString::number(bot.portInUse()));
        // Return commits the field while it shows the port in use. The text wasn't edited, so the
        // setting has to stay 0.
        QTest::keyClick(port, Qt::Key_Return);
        QCOMPARE(bot.port(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(port->text(), QStringLiteral("0"), 5000);   // the offer timed out
    }

    // Each row names the field to type in and the text to type; the test function below runs once
    // per row with its own dialog and bot.
    void statusPageRejectsWhatTheServerCannotUse_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("port above 65535") << "Text2" << "70000";
        QTest::newRow("empty port") << "Text2" << "";
        QTest::newRow("no connections") << "Text1" << "0";
        QTest::newRow("not a number") << "Text1" << "many";
    }
    void statusPageRejectsWhatTheServerCannotUse()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        open();
        BotEngine bot;
        m_dialog->setBotServer(&bot);
        // Both values are kept, so a bad entry in one field is also shown not to disturb the other
        // setting.
        const int port = bot.port();
        const int limit = bot.maxConnections();
        auto *edit = control<QLineEdit>(field);
        // Cleared first, or the typed text would be added to the number already there. For the
        // empty port this is the whole edit, as no keys follow.
        edit->clear();
        QTest::keyClicks(edit, typed);   // typed as a user types, through the field's validator
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(bot.port(), port);
        QCOMPARE(bot.maxConnections(), limit);
        // The dialog is never shown and so can't gain or lose real focus; the event is sent to the
        // field directly.
        QFocusEvent leave(QEvent::FocusOut);   // leaving the field shows what the server uses
        QApplication::sendEvent(edit, &leave);
        QCOMPARE(edit->text(), QString::number(field == "Text2" ? port : limit));
    }

    void accountsRoundTripAsSaltedHashes()
    {
        open();
        QCOMPARE(control<QLineEdit>("Text4")->echoMode(), QLineEdit::Password);
        enterAccount("alice", "s3cret pass", 5);
        click("Command5");
        QCOMPARE(accountList(), QStringList{"alice"});
        // The password field is emptied once the account is stored.
        QCOMPARE(control<QLineEdit>("Text4")->text(), QString());
        enterAccount("Zed", "other-pass", 2);
        click("Command5");
        // The order depends on letter case: the capital Z sorts before the small a.
        QCOMPARE(accountList(), (QStringList{"Zed", "alice"}));   // sorted list box

        // The raw bytes are searched, so a password would be found anywhere in the file, not just
        // in the accounts' section.
        const QByteArray file = ReadBytes(settingsFile());
        QVERIFY(!file.contains("s3cret"));
        QVERIFY(!file.contains("other-pass"));
        const QString stored = IniFile(settingsFile()).read(BotAccounts::section(), "alice");
        // The entry starts with the level, here 5, and its three colons part it into four fields.
        QVERIFY2(stored.startsWith("5:") && stored.count(':') == 3, qPrintable(stored));
        int level = -1;
        QVERIFY(BotAccounts(settingsFile()).check("alice", "s3cret pass", &level));
        QCOMPARE(level, 5);
        QVERIFY(!BotAccounts(settingsFile()).check("alice", "wrong"));

        // A new dialog on the same file lists the accounts; selecting one never shows a password.
        m_dialog = std::make_unique<BotSetupDialog>(settingsFile());
        QCOMPARE(accountList(), (QStringList{"Zed", "alice"}));
        // Row 1 is alice, because Zed sorts into row 0.
        control<QListWidget>("UList")->setCurrentRow(1);
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("alice"));
        QCOMPARE(control<QComboBox>("Combo1")->currentData().toInt(), 5);
        QCOMPARE(control<QLineEdit>("Text4")->text(), QString());
    }

    void applyChangeSetsLevelAndPassword()
    {
        open();
        enterAccount("alice", "first pass", 5);
        click("Command5");
        // With the password left empty, Apply Change sets just the level, from 5 to 7, and the
        // first password still works.
        enterAccount("alice", "", 7);
        click("Command7");
        int level = -1;
        QVERIFY(BotAccounts(settingsFile()).check("alice", "first pass", &level));
        QCOMPARE(level, 7);

        enterAccount("alice", "second pass", 3);
        click("Command7");
        QVERIFY(!BotAccounts(settingsFile()).check("alice", "first pass"));
        QVERIFY(BotAccounts(settingsFile()).check("alice", "second pass", &level));
        QCOMPARE(level, 3);
        QCOMPARE(control<QLineEdit>("Text4")->text(), QString());
        QVERIFY(!ReadBytes(settingsFile()).contains("second pass"));

        // Apply Change doesn't create accounts: an unknown name is left out of the file and the
        // status line points to Add.
        enterAccount("nobody", "pass", 1);
        click("Command7");
        QVERIFY(!BotAccounts(settingsFile()).contains("nobody"));
        QVERIFY(status().contains("use Add"));
    }

    void removeDeletesTheSelectedAccount()
    {
        open();
        enterAccount("alice", "pass one", 1);
        click("Command5");
        enterAccount("bob", "pass two", 1);
        click("Command5");
        // The list is sorted, so row 0 is alice and bob has to remain with his password intact.
        control<QListWidget>("UList")->setCurrentRow(0);
        click("Command6");
        QCOMPARE(accountList(), QStringList{"bob"});
        QVERIFY(!BotAccounts(settingsFile()).contains("alice"));
        QVERIFY(BotAccounts(settingsFile()).check("bob", "pass two"));
    }

    // The message column holds a part of the expected status text, which tells the refusals apart:
    // a bad name, a missing password, or a name already in use.
    void addRefusesWhatCannotBeAnAccount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank in the name") << "bad name" << "pass" << "1 to 32";
        QTest::newRow("empty name") << "" << "pass" << "1 to 32";
        QTest::newRow("INI syntax in the name") << "a=b" << "pass" << "1 to 32";
        QTest::newRow("no password") << "carol" << "" << "password";
        QTest::newRow("an existing account") << "alice" << "new pass" << "Apply Change";
    }
    void addRefusesWhatCannotBeAnAccount()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        open();
        // Alice exists before every row, which makes the last one a duplicate and gives the others
        // an account that must survive.
        enterAccount("alice", "original", 4);
        click("Command5");
        // A copy of the whole file: a refused Add must not change one byte. Level 9 differs from
        // alice's 4, so overwriting her entry would show.
        const QByteArray before = ReadBytes(settingsFile());
        enterAccount(name, password, 9);
        click("Command5");
        QCOMPARE(ReadBytes(settingsFile()), before);
        QVERIFY2(status().contains(message), qPrintable(status()));
        QCOMPARE(accountList(), QStringList{"alice"});
    }
};

// The dialogs are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(TestBotSetup)
#include "tst_bot_setup.moc"
