// The General page's fields for the chosen server: what they show and what Apply writes.
#include "core/SecretStore.h"
#include "core/ServerProfile.h"
#include "core/Settings.h"
#include "dialogs/SetupDialog.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "text/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The server box shows the second entry: the TLS server.
const QByteArray Servers = "irc.one.example 6667\r\nirc.tls.example +6697\r\nirc.three.example 6667\r\n";
// Only irc.tls.example has a section here. The third server has none, so its fields can show
// nothing but what servers.ini says.
const QByteArray Settings = "[CLIENT]\r\nNICKNAME=alice\r\n"
                            "[SERVER irc.tls.example]\r\nSASL=PLAIN\r\nACCOUNT=alice\r\nSASLPASSWORD=s3cret\r\n";
} // namespace

// Opens Setup on a temporary folder with three servers and checks the fields that belong to the
// chosen one. A server's values come from two places: host, port and TLS mark from servers.ini,
// the rest from its own section in tarvex2.ini. Changing Combo1 refills the fields, and Command1
// applies them, after which the tests read the file again.
class TestServerFields : public QObject
{
    Q_OBJECT
private:
    // Both files must be written before the settings are loaded and the dialog is built, because
    // these read them. Combo1 then stands on irc.tls.example.
    void open()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        WriteBytes(file("tarvex2.ini"), Settings);
        WriteBytes(file("servers.ini"), Servers);
        m_settings = std::make_unique<QObject>();
        LoadSettingsInto(m_settings.get(), IniFile(file("tarvex2.ini")));
        m_dialog = std::make_unique<SetupDialog>(m_settings.get(), m_dir->path());
        m_dialog->show();
    }
    QString file(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    template <class T> T *control(const char *name) const { return m_dialog->findChild<T *>(QLatin1String(name)); }
    // Reads from disk on each call, from the section that belongs to the given host.
    QString ini(const QString &host, const QString &key) const
    {
        return IniFile(file("tarvex2.ini")).read(ServerSectionName(host), key);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QObject> m_settings;
    std::unique_ptr<SetupDialog> m_dialog;

private Q_SLOTS:
    void showsTheChosenServer()
    {
        open();
        QCOMPARE(control<QComboBox>("Combo1")->currentText(), "irc.tls.example");
        QCOMPARE(control<QLineEdit>("serverPort")->text(), "6697");
        QVERIFY(control<QCheckBox>("serverTls")->isChecked());
        QCOMPARE(control<QComboBox>("serverSasl")->currentText(), "PLAIN");
        QCOMPARE(control<QLineEdit>("serverAccount")->text(), "alice");
        auto *password = control<QLineEdit>("serverSaslPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);   // never shown
        QCOMPARE(password->text(), "s3cret");
        QCOMPARE(control<QLineEdit>("serverPassword")->echoMode(), QLineEdit::Password);

        // Moves to irc.three.example. Port 6667 without a plus sign means no TLS, and the login
        // fields must be emptied, or the previous server's password would appear under this one.
        control<QComboBox>("Combo1")->setCurrentIndex(2);
        QCOMPARE(control<QLineEdit>("serverPort")->text(), "6667");
        QVERIFY(!control<QCheckBox>("serverTls")->isChecked());
        QCOMPARE(control<QComboBox>("serverSasl")->currentText(), QString());
        QVERIFY(control<QLineEdit>("serverSaslPassword")->text().isEmpty());
    }

    void applyWritesTheChosenServersSection()
    {
        if (SecretStore::serviceAvailable())
            QSKIP("a secret service runs here: the passwords would go to it");
        open();
        control<QComboBox>("Combo1")->setCurrentIndex(2);
        control<QCheckBox>("serverTls")->setChecked(true);
        QCOMPARE(control<QLineEdit>("serverPort")->text(), "6697");   // the untouched default follows TLS
        control<QLineEdit>("serverPort")->setText("7000");
        // Index 3 is SCRAM-SHA-256, as the file check below shows; a new entry placed before it in
        // the box would shift this.
        control<QComboBox>("serverSasl")->setCurrentIndex(3);
        control<QLineEdit>("serverAccount")->setText("al");
        control<QLineEdit>("serverSaslPassword")->setText("pw");
        control<QLineEdit>("serverPassword")->setText("serverpw");
        // Without a secret service Setup says where the passwords go, and the console hears it once.
        auto *note = control<QLabel>("secretServiceNote");
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains("tarvex2.ini"));
        QStringList told;
        // The reporter is shared by the whole program and the lambda holds a reference to the
        // local list, so it must be cleared again before this function ends.
        SecretStore::setNoteReporter([&](const QString &line) { told << line; });
        control<QPushButton>("Command1")->click();
        QVERIFY(!m_dialog->isVisible());
        // Apply hides the dialog, so it is shown again for a second Apply. Both write passwords to
        // the file, but the note may be reported just once.
        m_dialog->show();
        control<QPushButton>("Command1")->click();
        SecretStore::setNoteReporter({});
        QCOMPARE(told, QStringList{SecretStore::noServiceNote()});
        const QString three = QStringLiteral("irc.three.example");
        QCOMPARE(ini(three, "PORT"), "7000");
        QCOMPARE(ini(three, "TLS"), "True");
        QCOMPARE(ini(three, "SASL"), "SCRAM-SHA-256");
        QCOMPARE(ini(three, "ACCOUNT"), "al");
        QCOMPARE(ini(three, "SASLPASSWORD"), "pw");
        QCOMPARE(ini(three, "PASSWORD"), "serverpw");   // no secret service here: the file keeps it
        // Qt reports the current user's rights next to the owner's, so the user bits are masked
        // out first. What remains must be exactly owner read and write; any group or other bit
        // fails the comparison.
        QCOMPARE(QFile::permissions(file("tarvex2.ini")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);   // and only its owner reads it
        QCOMPARE(ini("irc.tls.example", "SASLPASSWORD"), "s3cret");   // the other server keeps its own
        // open() listed this host with port 6667 and no TLS. The profile built from both files
        // must now give the applied values, 7000 and TLS.
        const ServerProfile profile = ReadServerProfile(IniFile(file("tarvex2.ini")), file("servers.ini"), three);
        QCOMPARE(profile.port, 7000);
        QVERIFY(profile.tls);
    }

    // One row each for text that is no number, a number above 65535, and an empty field.
    void applyRefusesAPortThatIsNoPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("word") << "tls";
        QTest::newRow("too big") << "70000";
        QTest::newRow("empty") << "";
    }
    void applyRefusesAPortThatIsNoPort()
    {
        QFETCH(QString, port);
        open();
        // The whole file is kept for comparison, since a refused Apply must write nothing at all,
        // not just leave out the port.
        const QByteArray before = ReadBytes(file("tarvex2.ini"));
        control<QLineEdit>("serverPort")->setText(port);
        QString told;
        AcceptMessageBox([&] { control<QPushButton>("Command1")->click(); }, told);
        QVERIFY2(told.contains("irc.tls.example") && told.contains("1 to 65535"), qPrintable(told));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(ReadBytes(file("tarvex2.ini")), before);
    }
};

QTEST_MAIN(TestServerFields)
#include "tst_server_fields.moc"
