// The client program as desktops start it: "tarvex2 irc://host:port/#channel" (or ircs://) with
// TARVEX_HOME naming its folder, against a real ngircd; a second start hands its address over.
#include "core/ServerProfile.h"
#include "protocol/TlsCertificates.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"
#include "tests/support/RawIrcClient.h"
#include "text/IniFile.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Returns without waiting for the start. The child inherits the test's environment with two
// changes: its own program folder and a platform plugin that needs no display. Its output goes to
// the test's own.
std::unique_ptr<QProcess> StartClient(const QString &home, const QString &address)
{
    auto client = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVEX_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client->setProcessEnvironment(environment);
    client->setProcessChannelMode(QProcess::ForwardedChannels);
    client->start(QStringLiteral(TARVEX_CLIENT), {address});
    return client;
}

void Stop(QProcess &client)
{
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
}
} // namespace

// A watcher sits in both channels from the start, so what the client program does is judged by
// what another user on the server sees.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
        m_server = std::make_unique<NgircdServer>(NgircdServer::Options{.tls = true});
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        QVERIFY(m_peer.connectAndRegister(m_server->host(), m_server->port(), QStringLiteral("watcher")));
        m_peer.send("JOIN #conf,#other");
        // The server answers the joins in order, so the end of the names for #other means that
        // #conf has been joined too.
        QVERIFY(!m_peer.waitFor(QRegularExpression(QStringLiteral(" 366 watcher #other "))).isEmpty());
    }

    void ircsAddressConnectsAndJoinsThenASecondStartHandsOver()
    {
        QTemporaryDir home;
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_server->certificatePath());
        QVERIFY(!certificates.isEmpty());
        IniFile settings(QDir(home.path()).filePath(QStringLiteral("tarvex2.ini")));
        QVERIFY(settings.write(QStringLiteral("CLIENT"), QStringLiteral("NICKNAME"), QStringLiteral("cmdline")));
        // Stored before the first start and under the same host as the address below, so the
        // certificate's fingerprint is already on file when the client connects over TLS.
        QVERIFY(settings.write(ServerSectionName(QStringLiteral("127.0.0.1")), QStringLiteral("FINGERPRINT"),
                               ReadableFingerprint(FingerprintOf(certificates.constFirst()))));

        std::unique_ptr<QProcess> first =
            StartClient(home.path(), QStringLiteral("ircs://127.0.0.1:%1/#conf").arg(m_server->tlsPort()));
        QVERIFY(first->waitForStarted());
        QVERIFY(!m_peer.waitFor(QRegularExpression(QStringLiteral("^:cmdline!\\S+ JOIN :?#conf$")), 20000).isEmpty());

        std::unique_ptr<QProcess> second =
            StartClient(home.path(), QStringLiteral("irc://127.0.0.1:%1/#other").arg(m_server->port()));
        // The second start has to end by itself; one that stayed open as a client of its own would
        // fail here.
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The running client took the address: a second connection beside the first joined the
        // channel (under another nick: the first connection keeps "cmdline").
        QVERIFY(!m_peer.waitFor(QRegularExpression(QStringLiteral("^:\\S+ JOIN :?#other$")), 20000).isEmpty());
        // ISON names only nicks that are online, so the answer shows that the first connection
        // outlived the handover.
        m_peer.send("ISON cmdline");
        QVERIFY(!m_peer.waitFor(QRegularExpression(QStringLiteral(" 303 \\S+ :cmdline")), 5000).isEmpty());
        QCOMPARE(first->state(), QProcess::Running);
        // Reached only when all checks pass; after a failed one, the QProcess destructor kills the
        // client.
        Stop(*first);
    }

    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<NgircdServer> m_server;
    RawIrcClient m_peer;
};

// The clients are separate processes, so the test itself needs an event loop but no widgets.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
