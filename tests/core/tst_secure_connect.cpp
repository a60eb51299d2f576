// The client on a TLS ngircd whose certificate nobody vouches for: the user's answer to the
// certificate question, a stored fingerprint, another certificate, and an ircs:// address.
#include "core/ServerProfile.h"
#include "FakeWindows.h"
#include "TestEvents.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "protocol/TlsCertificates.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"
#include "text/IniFile.h"
#include "text/Palette.h"

#include <QSslCertificate>
#include <QTest>

namespace {
using Choice = WindowFactory::CertificateChoice;

QStringList Settings(const QStringList &more = {})
{
    return QStringList{"CLIENT/NICKNAME=secure", "CLIENT/ALTNICKNAME=secure_", "CLIENT/USERNAME=sec",
                       "CLIENT/REALNAME=Secure Test", "CLIENT/RETRIES=0", "CLIENT/SERVERNAME=127.0.0.1",
                       IdentPortSetting(), "DISPLAY/THEME=classic"}
           + more;
}
} // namespace

// One TLS server is started for the whole class, while each test gets its own settings folder and
// client. The certificate tests go through the real server; the later ones hand events to the
// client directly or use a fake server.
class TestSecureConnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
        m_server = std::make_unique<NgircdServer>(NgircdServer::Options{.tls = true});
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_server->certificatePath());
        QVERIFY(!certificates.isEmpty());
        // Taken from the server's own certificate file, so the tests compare with what the client
        // should compute from the connection.
        m_fingerprint = FingerprintOf(certificates.constFirst());
    }
    // A fingerprint stored by one row must not answer the question for the next, so every row
    // begins with an empty folder.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    // Both accepting answers connect, but only "Always trust" leaves a fingerprint in the
    // settings.
    void answers_data()
    {
        QTest::addColumn<Choice>("answer");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("stored");
        QTest::newRow("Connect once") << Choice::ConnectOnce << true << false;
        QTest::newRow("Always trust") << Choice::AlwaysTrust << true << true;
        QTest::newRow("Cancel") << Choice::Cancel << false << false;
    }
    void answers()
    {
        QFETCH(Choice, answer);
        QFETCH(bool, connects);
        QFETCH(bool, stored);
        // The port is known only once the server runs, so this entry is built here and not in
        // Settings().
        ClientFixture f(m_folder->path(), Settings({QStringLiteral("SERVER 127.0.0.1/PORT=%1").arg(m_server->tlsPort()),
                                                    "SERVER 127.0.0.1/TLS=True"}));
        // Must be set before connecting, because the fake window answers as soon as the question
        // comes.
        f.windows.certificateAnswer = answer;
        f.client->ConnectToIrc();
        QVERIFY(QTest::qWaitFor([&] { return !f.windows.certificateQuestions.isEmpty(); }, 10000));
        QCOMPARE(f.windows.certificateQuestions.first().first, "127.0.0.1");
        // The question shows the readable form of the fingerprint, while the settings file checked
        // next keeps the plain one.
        QVERIFY(f.windows.certificateQuestions.first().second.contains(ReadableFingerprint(m_fingerprint)));
        // Read from the file on disk and not from the client, which proves that the answer was
        // written. A missing entry reads as empty, the expected result for the other two answers.
        const QString written = IniFile(QDir(m_folder->path()).filePath("tarvex2.ini"))
                                    .read(ServerSectionName("127.0.0.1"), "FINGERPRINT");
        QCOMPARE(written, stored ? m_fingerprint : QString());
        if (!connects) {
            // The list is tested for content first, since last() may not be called on an empty
            // list.
            QVERIFY(QTest::qWaitFor([&] { return !f.console().lines.isEmpty() && f.console().lines.last().startsWith("Not connected"); }));
            QCOMPARE(f.console().lines.last(), "Not connected to 127.0.0.1: its certificate is not trusted");
            QCOMPARE(f.console().styles.last().colour, PaletteColour(4));
            // After the refusal: a connection made anyway would show by now.
            QTest::qWait(300);
            QVERIFY(!f.client->isConnected());
            // Nothing is left to check after a refusal; the second attempt below is for the
            // accepting answers.
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(); }, 10000));
        QVERIFY(f.client->irc()->tls());
        // One connection asks one question, even though the answer was given while connecting.
        QCOMPARE(f.windows.certificateQuestions.size(), 1);
        // A later attempt asks again only when the answer was for once.
        f.client->DisconnectFromIrc();
        f.client->ConnectToIrc();
        if (stored) {
            QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(); }, 10000));
            // The count is still 1: the stored fingerprint settled the second attempt without the
            // user.
            QCOMPARE(f.windows.certificateQuestions.size(), 1);
        } else {
            // "Connect once" is forgotten with the connection, so the same certificate raises a
            // second question.
            QVERIFY(QTest::qWaitFor([&] { return f.windows.certificateQuestions.size() == 2; }, 10000));
        }
        f.client->DisconnectFromIrc();
    }

    void anotherCertificateIsRefusedInRed()
    {
        // The stored fingerprint consists of 64 letters "e" and so differs from that of the
        // server's certificate.
        ClientFixture f(m_folder->path(), Settings({QStringLiteral("SERVER 127.0.0.1/PORT=%1").arg(m_server->tlsPort()),
                                                    "SERVER 127.0.0.1/TLS=True",
                                                    "SERVER 127.0.0.1/FINGERPRINT=" + QString(64, QLatin1Char('e'))}));
        f.client->ConnectToIrc();
        QVERIFY(QTest::qWaitFor([&] {
            return !f.console().lines.isEmpty() && f.console().lines.last().startsWith("Could not connect");
        }, 10000));
        QVERIFY2(f.console().lines.last().contains("is not the one you trusted"), qPrintable(f.console().lines.last()));
        QCOMPARE(f.console().styles.last().colour, PaletteColour(4));
        // A mismatch with a stored fingerprint is refused outright. The user is told but not
        // asked, so there is no answer that would let the connection through.
        QVERIFY(f.windows.certificateQuestions.isEmpty());
        QVERIFY(!f.client->isConnected());
    }

    // An ircs:// address with the fingerprint stored for its host: no question, the channels joined.
    void ircsAddressJoinsItsChannels()
    {
        // Neither port nor TLS is set here; both have to come from the address. The fingerprint is
        // stored in its readable form this time, so the comparison must accept that as well as the
        // plain form.
        ClientFixture f(m_folder->path(), Settings({"SERVER 127.0.0.1/FINGERPRINT=" + ReadableFingerprint(m_fingerprint)}));
        // The second channel is written without "#" and must still be joined as "#second".
        f.client->OpenIrcUrl(QStringLiteral("ircs://127.0.0.1:%1/#first,second").arg(m_server->tlsPort()));
        QVERIFY(QTest::qWaitFor([&] { return f.client->chanWins()->size() == 2; }, 10000));
        QVERIFY(f.channel("#first") && f.channel("#second"));
        QVERIFY(f.windows.certificateQuestions.isEmpty());
        QCOMPARE(f.client->serverPort(), m_server->tlsPort());
        f.client->DisconnectFromIrc();
    }

    void awayNicksAreGreyed()
    {
        ClientFixture f(m_folder->path(), Settings());
        FakeChannel *channel = f.join("#c");
        QVERIFY(channel);
        channel->nickList()->insertFirst("bob", "+bob");
        // The event spells the nickname "BOB" while the list has "bob". The key must be found
        // regardless of case and is kept in lower case.
        f.client->handleNickAway(TestEvents::away("BOB", true));
        QCOMPARE(channel->nicks.awayKeys, QSet<QString>{"bob"});
        f.client->handleNickAway(TestEvents::away("bob", false));
        QVERIFY(channel->nicks.awayKeys.isEmpty());
    }

    void echoedMessagesShowAsTheUsersOwn()
    {
        ClientFixture f(m_folder->path(), Settings());
        FakeChannel *channel = f.join("#c");
        QVERIFY(channel);
        // The user's own nickname, "secure" from Settings(), appears as the sender of the echoed
        // line.
        f.client->handleEchoMessage(TestEvents::echoedMessage("#c", "hello there"));
        // The literal is split after \x01 because a hex escape takes in every hex digit that
        // follows, and the "A" and "C" of ACTION are hex digits.
        f.client->handleEchoMessage(TestEvents::echoedMessage("#c", QStringLiteral("\x01""ACTION waves\x01")));
        // No window is open for this target, so the message must add nothing to the lines of "#c".
        f.client->handleEchoMessage(TestEvents::echoedMessage("#nowindow", "lost"));
        QCOMPARE(channel->out.lines, (QStringList{"[[secure]]   hello there", "*secure  waves"}));
    }

    // server-time: the line shows when it was said, not when it arrived; a line without it
    // shows when it arrived.
    void serverTimeDatesTheLine()
    {
        ClientFixture f(m_folder->path(), Settings());
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        FakeChannel *channel = f.join("#c");
        QVERIFY(channel);
        // Together with the time taken after both lines have arrived, this encloses the arrival of
        // the second line, whose exact time the test cannot know.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        server.sendLine("@time=2020-01-02T03:04:05.678Z :bob!b@h PRIVMSG #c :from the past");
        server.sendLine(":bob!b@h PRIVMSG #c :now");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.lines.size() == 2; }));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // The tag's time is in UTC, so the expected value is built in UTC too and does not depend
        // on the machine's time zone. The 678 milliseconds must survive.
        QCOMPARE(channel->out.styles.at(0).time, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 678), Qt::UTC).toMSecsSinceEpoch());
        QVERIFY(channel->out.styles.at(1).time >= before && channel->out.styles.at(1).time <= after);
    }

    // Runs once after the last test and does nothing if initTestCase() ended before the server was
    // created.
    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<NgircdServer> m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Set once in initTestCase() and only read afterwards, in the plain form the settings file
    // uses.
    QString m_fingerprint;
};

QTEST_GUILESS_MAIN(TestSecureConnect)
#include "tst_secure_connect.moc"
