// The IRC session over TLS to a real ngircd with a self-signed certificate made for the test:
// the trust decision (verified, trusted fingerprint, another certificate, unknown) and a
// registered session over the encrypted link.
#include "protocol/IrcEngine.h"
#include "protocol/TlsCertificates.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"

#include <QSslSocket>
#include <QTest>

#include <memory>

namespace {
struct TlsSession {
    explicit TlsSession(const NgircdServer &server, const QString &nick)
    {
        router.Register(&engine, SocketRouter::SocketMessage);
        engine.setServerName(server.host());
        engine.setServerPort(server.tlsPort());
        engine.setNickName(nick);
        engine.setUsername(QStringLiteral("tls"));
        engine.setTls(true);
    }
    SocketRouter router;
    IrcEngine engine;
    IrcEventLog log{&engine};
};

QSslCertificate ServerCertificate(const NgircdServer &server)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(server.certificatePath());
    return certificates.isEmpty() ? QSslCertificate() : certificates.constFirst();
}
} // namespace

class TestTls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        m_server = std::make_unique<NgircdServer>(NgircdServer::Options{.tls = true});
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_certificate = ServerCertificate(*m_server);
        QVERIFY(!m_certificate.isNull());
    }

    void unknownCertificateIsLeftToTheUser()
    {
        TlsSession s(*m_server, QStringLiteral("tlsask"));
        s.engine.setRetries(2);   // a certificate question is not retried
        s.engine.Connect();
        const QString event = s.log.waitFor(QStringLiteral("onUntrustedCertificate|"), 10000);
        QVERIFY(!event.isEmpty());
        const QStringList parts = event.split(QLatin1Char('|'));
        QCOMPARE(parts.value(1), m_server->host());
        const QString details = parts.value(2);
        for (const char *item : {"Subject: irc.tarvex.test", "Issuer: irc.tarvex.test", "Valid from: ", "Valid until: "})
            QVERIFY2(details.contains(QLatin1String(item)), qPrintable(details));
        QVERIFY(details.contains(ReadableFingerprint(FingerprintOf(m_certificate))));
        QCOMPARE(parts.value(3), FingerprintOf(m_certificate));
        // After the certificate question: a connection made anyway would show by now.
        QTest::qWait(200);
        QVERIFY(!s.log.contains(QStringLiteral("onConnect|")));
        QVERIFY(!s.log.contains(QStringLiteral("onServerMessage|")));   // no "trying again"
    }

    // How the certificate is judged: trusted by fingerprint (in any written form) or by a CA,
    // and a trusted fingerprint that is not this certificate's.
    void trustDecision_data()
    {
        QTest::addColumn<QString>("trusted");   // "mine", "mine written with colons", "other" or ""
        QTest::addColumn<bool>("caKnown");
        QTest::addColumn<bool>("connects");
        QTest::newRow("trusted fingerprint") << "mine" << false << true;
        QTest::newRow("trusted fingerprint, other spelling") << "colons" << false << true;
        QTest::newRow("verified by a CA") << "" << true << true;
        QTest::newRow("another certificate trusted") << "other" << false << false;
        QTest::newRow("verified, but another one trusted") << "other" << true << false;
    }
    void trustDecision()
    {
        QFETCH(QString, trusted);
        QFETCH(bool, caKnown);
        QFETCH(bool, connects);
        static int count = 0;
        TlsSession s(*m_server, QStringLiteral("tlsv%1").arg(++count));
        const QString mine = FingerprintOf(m_certificate);
        if (trusted == QLatin1String("mine"))
            s.engine.setTrustedFingerprint(mine);
        else if (trusted == QLatin1String("colons"))
            s.engine.setTrustedFingerprint(ReadableFingerprint(mine).toLower());
        else if (trusted == QLatin1String("other"))
            s.engine.setTrustedFingerprint(QString(64, QLatin1Char('0')));
        if (caKnown)
            s.engine.setExtraCaCertificates({m_certificate});
        s.engine.Connect();
        if (connects) {
            QVERIFY(!s.log.waitFor(QStringLiteral("onConnect|"), 10000).isEmpty());
            QVERIFY(!s.log.waitFor(QStringLiteral("onEndMOTD"), 10000).isEmpty());   // registered over TLS
            s.engine.SendData(QStringLiteral("JOIN #secure\r\n"));
            QVERIFY(!s.log.waitFor(QStringLiteral("onNickJoin|%1|#secure").arg(s.engine.nickName())).isEmpty());
            return;
        }
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"), 10000);
        QVERIFY2(failure.contains(QStringLiteral("is not the one you trusted")), qPrintable(failure));
        QVERIFY(failure.contains(ReadableFingerprint(mine)));
        QVERIFY(!s.log.contains(QStringLiteral("onConnect|")));
    }

    void plainTextToTheTlsPortFails()
    {
        TlsSession s(*m_server, QStringLiteral("tlsplain"));
        s.engine.setTls(false);
        s.engine.setRegistrationTimeout(1500);   // the TLS port never welcomes a plain client
        s.engine.Connect();
        QVERIFY(!s.log.waitFor(QStringLiteral("onConnectFailed|"), 10000).isEmpty());
    }

    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<NgircdServer> m_server;
    QSslCertificate m_certificate;
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
