/*
 * Exercises the network list dialog and the edit page it opens, working on real ini files in a
 * temporary folder and an in-memory secret store. Each test fills the controls, clicks, and then
 * checks the result by reading the files again through a separate NetworkList or IniFile, so a
 * value held only in the dialog would not pass. Names and nicks live in tarvex2.ini, networks in
 * networks.ini, and passwords in the store. init() gives every test a new folder and an empty
 * store, and a test that needs special file contents must write them before open().
 */
#include "dialogs/NetworkEditDialog.h"
#include "dialogs/NetworkListDialog.h"
#include "tests/core/MemorySecrets.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "text/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestNetworkListDialog : public QObject
{
    Q_OBJECT

    QString file(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Looks a child up by object name and ends the program with qFatal when it is not there, so
    // callers can use the result without a null check. A renamed control therefore stops the whole
    // run with its name in the message.
    template<class T> T *control(const QWidget *root, const char *name) const
    {
        T *found = root->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Searches the list dialog, so open() has to come first. Controls on the edit page need the
    // overload that takes a root.
    template<class T> T *control(const char *name) const { return control<T>(m_dialog.get(), name); }
    // Opens the file anew on each call, so it returns what is on disk at that moment.
    QString client(const char *key) const { return IniFile(file("tarvex2.ini")).read("CLIENT", key); }
    // Loads the networks from disk with the same secret store the dialog uses, so passwords are
    // filled in as well. Problems in the file are only logged, and the caller still gets whatever
    // could be loaded.
    NetworkList fileList()
    {
        NetworkList list(&m_secrets);
        const QStringList problems = list.load(m_dir->path());
        if (!problems.isEmpty())
            qWarning("%s", qPrintable(problems.join('\n')));
        return list;
    }
    void open()
    {
        m_dialog = std::make_unique<NetworkListDialog>(m_dir->path(), nullptr, &m_secrets);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    // Requires exactly one entry with this name, so a duplicate left behind by a rename or an edit
    // fails here too.
    void choose(const QString &name)
    {
        auto *list = control<QListWidget>("networkList");
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        list->setCurrentItem(items.first());
    }
    // Clicks "Remove" and answers the question with `answer`.
    void removeChosen(QMessageBox::StandardButton answer)
    {
        // The question is modal, so click() does not return until it is answered. That is why the
        // answer is passed along as a second callback, which returns false for a widget that is
        // not a message box and true once the button is pressed.
        AnswerModal([&] { control<QPushButton>("removeNetwork")->click(); }, [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            box->button(answer)->click();
            return true;
        });
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecrets m_secrets;
    // Declared last and so destroyed first: the dialog holds a pointer to m_secrets and works in
    // the folder of m_dir.
    std::unique_ptr<NetworkListDialog> m_dialog;

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. No networks.ini is
    // written, so a test starts from the presets unless it creates that file itself.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_secrets = MemorySecrets();
        WriteBytes(file("tarvex2.ini"), "[CLIENT]\nNICKNAME=alice\nALTNICKNAME=alice_\nUSERNAME=al\nREALNAME=Alice L\n"
                                        "QUIT=bye\n");
    }
    void cleanup() { m_dialog.reset(); }

    void showsTheNamesAndThePresets()
    {
        open();
        QCOMPARE(control<QLineEdit>("nickName")->text(), "alice");
        QCOMPARE(control<QLineEdit>("altNickName")->text(), "alice_");
        QCOMPARE(control<QLineEdit>("userName")->text(), "al");
        QCOMPARE(control<QLineEdit>("realName")->text(), "Alice L");
        auto *list = control<QListWidget>("networkList");
        // Without a networks.ini the dialog lists exactly the built-in networks.
        QCOMPARE(list->count(), int(NetworkList::presets().size()));
        QCOMPARE(list->item(0)->text(), "Libera.Chat");
        QCOMPARE(list->currentRow(), 0);   // one step to a connection: a network is chosen
        QVERIFY(control<QPushButton>("connectNetwork")->isEnabled());
        QVERIFY(!control<QLabel>("listProblems")->isVisible());
    }

    void opensAtStartUntilConnectedOnceOrWhenTicked()
    {
        NetworkList list(&m_secrets);
        list.load(m_dir->path());
        QVERIFY(NetworkListDialog::shouldShowAtStart(list));
        list.setConnectedOnce(true);
        QVERIFY(!NetworkListDialog::shouldShowAtStart(list));

        // Saved before open() so that the dialog starts with connectedOnce already true. After
        // that only the tick can make shouldShowAtStart() true again.
        QVERIFY(list.save(m_dir->path()));
        open();
        control<QCheckBox>("showAtStart")->click();
        NetworkList ticked = fileList();
        QVERIFY(ticked.showAtStart());
        QVERIFY(ticked.connectedOnce());
        QVERIFY(NetworkListDialog::shouldShowAtStart(ticked));
    }

    // Add, edit and remove, each written to networks.ini at once; secrets to the secret service.
    void addEditRemoveRoundTripThroughTheFile()
    {
        open();
        control<QPushButton>("addNetwork")->click();
        NetworkEditDialog *edit = m_dialog->editDialog();
        QVERIFY(edit && edit->isVisible());
        control<QLineEdit>(edit, "networkName")->setText("Home");
        auto *servers = control<QTableWidget>(edit, "serverTable");
        // A new network starts with one server row, so row 0 can be filled without pressing
        // "addServer".
        QCOMPARE(servers->rowCount(), 1);
        servers->item(0, 0)->setText("irc.home.example");
        servers->item(0, 1)->setText("7000");
        servers->item(0, 2)->setCheckState(Qt::Unchecked);
        control<QPushButton>(edit, "addServer")->click();
        servers->item(1, 0)->setText("irc2.home.example");
        servers->item(1, 1)->setText("+7001");            // TLS by its port
        // The box is unticked, yet the plus sign decides: "+7001" is stored as port 7001 with TLS
        // on. When the page is opened again it shows "7001" with the box ticked.
        servers->item(1, 2)->setCheckState(Qt::Unchecked);
        control<QPushButton>(edit, "addChannel")->click();
        auto *channels = control<QTableWidget>(edit, "channelTable");
        channels->item(0, 0)->setText("#home");
        channels->item(0, 1)->setText("doorkey");
        control<QPushButton>(edit, "addChannel")->click();
        channels->item(1, 0)->setText("#lobby");
        control<QLineEdit>(edit, "networkNick")->setText("homer");
        control<QLineEdit>(edit, "networkPassword")->setText("serverpw");
        control<QComboBox>(edit, "networkSasl")->setCurrentText("PLAIN");
        control<QLineEdit>(edit, "networkAccount")->setText("homeacct");
        control<QLineEdit>(edit, "networkSaslPassword")->setText("saslpw");
        // The blank line and the final line break must not become commands, and the comma in the
        // first command must not split it: two commands are expected back.
        control<QPlainTextEdit>(edit, "networkCommands")->setPlainText("/msg bot hello, friend\n\n/mode homer +i\n");
        control<QCheckBox>(edit, "connectAtStart")->setChecked(true);
        control<QPushButton>(edit, "saveNetwork")->click();
        // The edit page does not have to be gone when click() returns. QTRY_VERIFY keeps the event
        // loop running until it is.
        QTRY_VERIFY(!m_dialog->editDialog());

        QCOMPARE(control<QListWidget>("networkList")->currentItem()->text(), "Home");
        const QByteArray text = ReadBytes(file(NetworkList::fileName()));
        QVERIFY2(!text.contains("serverpw") && !text.contains("saslpw"), text.constData());
        // Stored as "Home" and looked up as "home": find() ignores case.
        std::optional<Network> home = fileList().find("home");
        QVERIFY(home);
        QCOMPARE(home->servers.size(), 2);
        QCOMPARE(home->servers.at(0).host, "irc.home.example");
        QCOMPARE(home->servers.at(0).port, 7000);
        QVERIFY(!home->servers.at(0).tls);
        QCOMPARE(home->servers.at(1).port, 7001);
        QVERIFY(home->servers.at(1).tls);
        QCOMPARE(home->channels.size(), 2);
        QCOMPARE(home->channels.at(0).key, "doorkey");
        QCOMPARE(home->channels.at(1).name, "#lobby");
        QCOMPARE(home->nick, "homer");
        QCOMPARE(home->password, "serverpw");
        QCOMPARE(home->sasl, "PLAIN");
        QCOMPARE(home->account, "homeacct");
        QCOMPARE(home->saslPassword, "saslpw");
        QCOMPARE(home->commands, (QStringList{"/msg bot hello, friend", "/mode homer +i"}));
        QVERIFY(home->connectAtStart);

        // The edit page shows the network as stored; a rename replaces it.
        choose("Home");
        control<QPushButton>("editNetwork")->click();
        // Fetched again because the earlier edit page no longer exists and the old pointer is
        // dangling.
        edit = m_dialog->editDialog();
        QVERIFY(edit);
        QCOMPARE(control<QLineEdit>(edit, "networkName")->text(), "Home");
        QCOMPARE(control<QTableWidget>(edit, "serverTable")->item(1, 1)->text(), "7001");
        QCOMPARE(control<QTableWidget>(edit, "serverTable")->item(1, 2)->checkState(), Qt::Checked);
        QCOMPARE(control<QLineEdit>(edit, "networkSaslPassword")->text(), "saslpw");
        QCOMPARE(control<QLineEdit>(edit, "networkSaslPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(control<QPlainTextEdit>(edit, "networkCommands")->toPlainText(), "/msg bot hello, friend\n/mode homer +i");
        control<QLineEdit>(edit, "networkName")->setText("House");
        auto *table = control<QTableWidget>(edit, "serverTable");
        // "removeServer" works on the current row, so row 0 is made current first. That drops
        // irc.home.example and leaves irc2.home.example as the only server.
        table->setCurrentCell(0, 0);
        control<QPushButton>(edit, "removeServer")->click();
        control<QPushButton>(edit, "saveNetwork")->click();
        QTRY_VERIFY(!m_dialog->editDialog());
        NetworkList renamed = fileList();
        QVERIFY(!renamed.find("Home"));
        QCOMPARE(renamed.find("House")->servers.size(), 1);
        QCOMPARE(renamed.find("House")->servers.first().host, "irc2.home.example");
        // Store keys use the network name in lower case. After the rename from Home to House the
        // old key has to be gone and the new one must hold the same password.
        QCOMPARE(m_secrets.entries.count("NETWORK home/PASSWORD"), 0u);   // moved with the name
        QCOMPARE(m_secrets.entries.at("NETWORK house/PASSWORD"), "serverpw");

        // Remove asks first; "No" keeps the network.
        choose("House");
        removeChosen(QMessageBox::No);
        QVERIFY(fileList().find("House"));
        // No new choose() is needed: answering "No" leaves House selected.
        removeChosen(QMessageBox::Yes);
        QVERIFY(!fileList().find("House"));
        QCOMPARE(fileList().networks().size(), NetworkList::presets().size());
        // Removing a network must take its passwords out of the store too, or they would stay
        // there with nothing pointing to them.
        QVERIFY(m_secrets.entries.empty());
    }

    // A name another network has is refused on the page, which stays open with its fields.
    void aTakenNameKeepsTheEditPageOpen()
    {
        open();
        control<QPushButton>("addNetwork")->click();
        NetworkEditDialog *edit = m_dialog->editDialog();
        // Differs from the preset OFTC only in case and still counts as taken. The message quotes
        // the name as the existing network spells it.
        control<QLineEdit>(edit, "networkName")->setText("oftc");
        // The host is filled in so that the name is the only thing to refuse.
        control<QTableWidget>(edit, "serverTable")->item(0, 0)->setText("irc.elsewhere.example");
        QString told;
        AcceptMessageBox([&] { control<QPushButton>(edit, "saveNetwork")->click(); }, told);
        QCOMPARE(told, "There is already a network OFTC.");
        QVERIFY(m_dialog->editDialog() && edit->isVisible());
        // The presets are not written out merely by being shown, so neither a refused save nor a
        // cancel may create the file.
        QVERIFY(!QFile::exists(file(NetworkList::fileName())));
        control<QPushButton>(edit, "cancelNetwork")->click();
        QTRY_VERIFY(!m_dialog->editDialog());
        QVERIFY(!QFile::exists(file(NetworkList::fileName())));
    }

    void connectEmitsTheChosenNetwork_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Connect") << false;
        QTest::newRow("double click") << true;
    }

    void connectEmitsTheChosenNetwork()
    {
        QFETCH(bool, doubleClick);
        open();
        QSignalSpy requested(m_dialog.get(), &NetworkListDialog::connectRequested);
        control<QLineEdit>("nickName")->setText("alice2");   // written before the connection starts
        // The receiver lives in the same thread, so the lambda runs inside the emit. It reads the
        // file at that moment and fails if the nickname is written only after the signal.
        connect(m_dialog.get(), &NetworkListDialog::connectRequested, this,
                [this] { QCOMPARE(client("NICKNAME"), "alice2"); });
        choose("OFTC");
        if (doubleClick) {
            auto *list = control<QListWidget>("networkList");
            // The rectangle is in viewport coordinates, so the mouse events below go to the
            // viewport and not to the list widget.
            const QRect where = list->visualItemRect(list->currentItem());
            // A double click is a press and release and then the double click itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where.center());
        } else {
            control<QPushButton>("connectNetwork")->click();
        }
        // One request in both rows: the single click that precedes the double click must not
        // connect by itself.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toString(), "OFTC");
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(client("QUIT"), "bye");   // the rest of the file as it was
    }

    void escapeCloses()
    {
        open();
        QSignalSpy requested(m_dialog.get(), &NetworkListDialog::connectRequested);
        control<QLineEdit>("realName")->setText("Alice Liddell");
        control<QListWidget>("networkList")->setFocus();
        // The key is sent to the list, not to the dialog, so Escape has to work while a child has
        // the focus.
        QTest::keyClick(control<QListWidget>("networkList"), Qt::Key_Escape);
        QVERIFY(!m_dialog->isVisible());
        QVERIFY(requested.isEmpty());
        QCOMPARE(client("REALNAME"), "Alice Liddell");   // closing keeps what was typed
        QCOMPARE(client("NICKNAME"), "alice");
    }

    // A bad networks.ini is named in the dialog; the first change keeps it under a backup name.
    void aBadFileIsShownAndKept()
    {
        // Port 99999 is above 65535, which spoils the first network only. The second names no port
        // and is still accepted.
        const QByteArray bad = "[NETWORK Broken]\nSERVERS=irc.broken.example 99999\n\n[NETWORK Fine]\nSERVERS=irc.fine.example\n";
        WriteBytes(file(NetworkList::fileName()), bad);
        open();
        auto *problems = control<QLabel>("listProblems");
        QVERIFY(problems->isVisible());
        QVERIFY2(problems->text().contains("[NETWORK Broken]: the server \"irc.broken.example 99999\""),
                 qPrintable(problems->text()));
        // Only Fine is listed: the broken network is left out, and the presets are not mixed in
        // once a file exists.
        QCOMPARE(control<QListWidget>("networkList")->count(), 1);
        choose("Fine");
        // This removal is the first change, so it triggers the backup. The copy has to match the
        // original byte for byte, broken section included.
        removeChosen(QMessageBox::Yes);
        QCOMPARE(problems->text(), "networks.ini had problems; it is kept as networks.ini.bad");
        QCOMPARE(ReadBytes(file("networks.ini.bad")), bad);
        // Removing the last network leaves the list empty instead of bringing the presets back,
        // and with nothing to choose Connect is disabled.
        QCOMPARE(control<QListWidget>("networkList")->count(), 0);
        QVERIFY(!control<QPushButton>("connectNetwork")->isEnabled());
    }
};

QTEST_MAIN(TestNetworkListDialog)
#include "tst_network_list_dialog.moc"
