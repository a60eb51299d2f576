// The dialogs on a real client manager: the Setup dialog reads the client's own properties,
// and the Bot Setup dialog, created through the window factory as the main window creates it,
// is the bot server's notification window and shows a real bot login.
#include "FakeWindows.h"
#include "core/ClientManager.h"
#include "core/Settings.h"
#include "protocol/BotEngine.h"
#include "dialogs/BotSetupDialog.h"
#include "dialogs/SetupDialog.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "text/IniFile.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Creates the real Bot Setup dialog where the main window would.
class BotSetupFactory : public FakeWindowFactory
{
public:
    explicit BotSetupFactory(QString settingsFile) : m_settingsFile(std::move(settingsFile)) {}
    quint32 loadBotSetupWindow() override
    {
        botSetup = std::make_unique<BotSetupDialog>(m_settingsFile);
        return botSetup->handle();
    }
    BotUserListView *botUserList() override { return botSetup ? botSetup->userList() : nullptr; }

    std::unique_ptr<BotSetupDialog> botSetup;

private:
    QString m_settingsFile;
};

int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList Rows(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
    return rows;
}

} // namespace

class TestDialogsWithClient : public QObject
{
    Q_OBJECT

private:
    void start()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Ident on a free port: the standard one needs privileges or may be taken.
        // A first start's settings with a few known values.
        QVERIFY(CompleteSettingsFile(settingsFile()));
        IniFile ini(settingsFile());
        ini.write("CLIENT", "NICKNAME", "AliceN");
        ini.write("CLIENT", "USERNAME", "alice");
        ini.write("CLIENT", "RETRIES", "4");
        ini.write("IDENTD", "PORT", QString::number(FreePort()));
        WriteBytes(QDir(m_dir->path()).filePath("servers.ini"), "a.example 6667\r\nb.example 6667\r\n");
        m_windows = std::make_unique<BotSetupFactory>(settingsFile());
        m_client = std::make_unique<ClientManager>(m_windows.get(), m_dir->path());
        m_windows->client = m_client.get();
    }
    QString settingsFile() const { return QDir(m_dir->path()).filePath("tarvex2.ini"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BotSetupFactory> m_windows;
    std::unique_ptr<ClientManager> m_client;

private Q_SLOTS:
    void cleanup()
    {
        m_client.reset();
        m_windows.reset();
    }

    void setupDialogShowsTheClientsCurrentValues()
    {
        start();
        // A value changed at run time (a nick collision) is what the dialog shows.
        m_client->setProperty("NickName", "AliceN_2");
        SetupDialog setup(m_client.get(), m_client->programDirectory());
        setup.show();
        QCOMPARE(setup.findChild<QLineEdit *>("Text18")->text(), QStringLiteral("AliceN_2"));
        QCOMPARE(setup.findChild<QLineEdit *>("Text1")->text(), QStringLiteral("alice"));
        QCOMPARE(setup.findChild<QLineEdit *>("Text26")->text(), QStringLiteral("4"));
        QCOMPARE(setup.findChild<QComboBox *>("Combo1")->currentText(), QStringLiteral("b.example"));
        // Every field is filled from a property the client has (a missing one would be empty;
        // every text setting but Email has a first-start default).
        for (int n = 1; n <= 27; ++n) {
            const QString text = setup.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(n))->text();
            if (n != 3)   // Email has no default
                QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("Text%1 is empty").arg(n)));
        }
    }

    void botLoginShowsInTheUserList()
    {
        start();
        QVERIFY(m_windows->botSetup);
        BotSetupDialog *dialog = m_windows->botSetup.get();
        QCOMPARE(m_client->bot()->property("hWnd").toUInt(), dialog->handle());

        // The account is made on the dialog's own User Manager page.
        dialog->findChild<QLineEdit *>("Text3")->setText("carol");
        dialog->findChild<QLineEdit *>("Text4")->setText("carol's pass");
        dialog->findChild<QPushButton *>("Command5")->click();

        QStringList offers;
        m_client->bot()->setLineSender([&](const QString &line) { offers << line; });
        m_client->bot()->BeginLogin("carol");
        QCOMPARE(offers.size(), 1);
        const QRegularExpressionMatch offer =
            QRegularExpression("DCC CHAT chat \\d+ (\\d+)").match(offers.first());
        QVERIFY2(offer.hasMatch(), qPrintable(offers.first()));

        QTcpSocket chat;
        chat.connectToHost(QHostAddress::LocalHost, quint16(offer.captured(1).toInt()));
        QVERIFY(chat.waitForConnected(5000));
        QByteArray received;
        const auto waitFor = [&](const QByteArray &text) {
            QTRY_VERIFY_WITH_TIMEOUT((received += chat.readAll()).contains(text), 10000);
        };
        waitFor("Account name:");
        chat.write("carol\r\n");
        waitFor("Password:");
        chat.write("carol's pass\r\n");
        waitFor("Welcome");

        auto *users = dialog->findChild<QTreeWidget *>("ListView1");
        QVERIFY(!dialog->isVisible());   // kept up to date while hidden
        QTRY_COMPARE(Rows(users), QStringList{"carol|"});
        chat.write("say hello there\r\n");
        QTRY_COMPARE(Rows(users), QStringList{"carol|<say> hello there"});
        chat.disconnectFromHost();
        QTRY_COMPARE(users->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TestDialogsWithClient)
#include "tst_dialogs_with_client.moc"
