// Conversation logs: file names, the line format, writing through a crash, and which windows the
// client logs.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/ChatLog.h"
#include "core/WindowRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

const QDateTime Morning(QDate(2026, 1, 2), QTime(3, 4, 5));
} // namespace

class TestChatLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("channel in lower case") << "#Tarvex" << "#tarvex";
        QTest::newRow("path separators") << "../../etc/passwd" << "_._.._etc_passwd";
        QTest::newRow("backslash and colon") << "a\\b:c" << "a_b_c";
        QTest::newRow("control characters") << QStringLiteral("a\x01" "b\nc") << "a_b_c";
        QTest::newRow("dot alone") << "." << "_";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("blanks only") << "   " << "_";
        QTest::newRow("long names are cut") << QString(300, u'x') << QString(100, u'x');
        QTest::newRow("other letters stay") << "#caf\u00E9" << "#caf\u00E9";
    }

    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(ChatLog::SafeFileName(name), safe);
    }

    void linesAreOnDiskAtOnceWithoutCodes()
    {
        QTemporaryDir folder;
        ChatLog log;
        log.setFolder(folder.path());
        QVERIFY(log.write(QStringLiteral("irc.example.org"), QStringLiteral("#Chan"), Morning,
                          QStringLiteral("<bob>   \x02hello\x02 \x03" "04,2world")));
        const QString path = folder.filePath(QStringLiteral("irc.example.org/#chan.log"));
        QCOMPARE(log.filePath(QStringLiteral("irc.example.org"), QStringLiteral("#CHAN")), path);
        // Read while the log still holds the file open: a crash now would lose nothing.
        QCOMPARE(ReadAll(path), QStringLiteral("2026-01-02 03:04:05 <bob>   hello world\n"));
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        ChatLog later;   // a later run appends to what is there
        later.setFolder(folder.path());
        QVERIFY(later.write(QStringLiteral("irc.example.org"), QStringLiteral("#chan"), Morning.addSecs(60),
                            QStringLiteral("again")));
        QCOMPARE(ReadAll(path), QStringLiteral("2026-01-02 03:04:05 <bob>   hello world\n2026-01-02 03:05:05 again\n"));
    }

    void aFolderThatCannotBeMadeIsSaidOnce()
    {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the folder should go
        blocker.close();
        QStringList errors;
        ChatLog log([&](const QString &message) { errors.append(message); });
        log.setFolder(folder.filePath(QStringLiteral("blocked/logs")));
        QVERIFY(!log.write(QStringLiteral("net"), QStringLiteral("#a"), Morning, QStringLiteral("one")));
        QVERIFY(!log.write(QStringLiteral("net"), QStringLiteral("#a"), Morning, QStringLiteral("two")));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).startsWith(QStringLiteral("Cannot write the log file ")), qPrintable(errors.at(0)));
        QVERIFY(errors.at(0).contains(QStringLiteral("blocked/logs/net/#a.log")));
    }

    void clientLogsChannelsQueriesAndChats()
    {
        QTemporaryDir folder;
        const QString logs = folder.filePath(QStringLiteral("logs"));
        ClientFixture f(folder.path(), {"LOG/LOGGING=True", "LOG/LOGFOLDER=" + logs, "CLIENT/SERVERNAME=irc.example.org",
                                        IdentPortSetting(), "DISPLAY/THEME=classic"});
        ClientManager &c = *f.client;
        FakeChannel *channel = f.join(QStringLiteral("#Road"));
        QVERIFY(channel);
        c.AppendLine(channel->output(), QStringLiteral("\x03" "04first\r\nsecond"), c.CLR_MESSAGE,
                     Activity::Message, Morning);
        c.handlePrivateMessage(TestEvents::privateMessage(QStringLiteral("Alice"), QStringLiteral("psst")));
        c.StartDccChat(QStringLiteral("carol"));
        QVERIFY(!f.windows.chats.isEmpty());
        c.AppendLine(f.windows.chats.constLast()->output(), QStringLiteral("[[me]]   hi carol"), c.CLR_MESSAGE);
        c.AppendLine(&f.console(), QStringLiteral("console lines have no log"), c.CLR_NOTICE);

        const QDir network(logs + QStringLiteral("/irc.example.org"));
        QCOMPARE(network.entryList(QDir::Files, QDir::Name),
                 (QStringList{"#road.log", "alice.log", "dcc carol.log"}));
        const QString road = ReadAll(network.filePath(QStringLiteral("#road.log")));
        QVERIFY2(road.endsWith(QStringLiteral("2026-01-02 03:04:05 first\n2026-01-02 03:04:05 second\n")), qPrintable(road));
        QVERIFY(ReadAll(network.filePath(QStringLiteral("alice.log"))).endsWith(QStringLiteral(" <Alice>   psst\n")));
        QVERIFY(ReadAll(network.filePath(QStringLiteral("dcc carol.log"))).endsWith(QStringLiteral(" [[me]]   hi carol\n")));
    }

    void nothingIsLoggedWhileLoggingIsOff()
    {
        QTemporaryDir folder;
        const QString logs = folder.filePath(QStringLiteral("logs"));
        ClientFixture f(folder.path(), {"LOG/LOGFOLDER=" + logs, IdentPortSetting()});
        QCOMPARE(f.client->LogEnabled, false);
        FakeChannel *channel = f.join(QStringLiteral("#road"));
        f.client->AppendLine(channel->output(), QStringLiteral("not logged"), f.client->CLR_MESSAGE);
        QCOMPARE(channel->out.last(), QStringLiteral("not logged"));
        QVERIFY(!QFileInfo::exists(logs));
    }
};

QTEST_GUILESS_MAIN(TestChatLog)
#include "tst_chat_log.moc"
