// Strict transport security: the policy store, the upgrade of a plain connection, the policy
// kept by a TLS one, and a certificate that cannot be verified under a policy. Scripted servers,
// plain and TLS, with a certificate made for the test.
#include "protocol/IrcEngine.h"
#include "protocol/StsPolicyStore.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/FakeIrcServer.h"
#include "tests/support/TestCertificate.h"

#include <QFile>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
struct Session {
    explicit Session(StsPolicyStore *store)
    {
        router.Register(engine.get(), SocketRouter::SocketMessage);
        engine->setServerName(QStringLiteral("127.0.0.1"));
        engine->setNickName(QStringLiteral("me"));
        engine->setUsername(QStringLiteral("user"));
        engine->setFloodControl(100, 10);
        engine->setStsPolicies(store);
    }
    SocketRouter router;
    std::unique_ptr<IrcEngine> engine = std::make_unique<IrcEngine>();
    IrcEventLog log{engine.get()};
};
} // namespace

class TestSts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(m_dir.isValid());
        const QString certificatePath = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString keyPath = m_dir.filePath(QStringLiteral("key.pem"));
        const QString error = MakeTestCertificate(certificatePath, keyPath, QStringLiteral("irc.sts.test"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_certificate = QSslCertificate::fromPath(certificatePath).value(0);
        QFile keyFile(keyPath);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setLocalCertificate(m_certificate);
        m_tls.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        QVERIFY(!m_tls.privateKey().isNull());
    }

    void init()
    {
        QFile::remove(storePath());
    }

    void parseAdvertisement_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("duration");
        QTest::newRow("both") << "port=6697,duration=300" << 6697 << qint64(300);
        QTest::newRow("unknown keys and order") << "preload,duration=0,port=7000" << 7000 << qint64(0);
        QTest::newRow("port out of range") << "port=70000" << -1 << qint64(-1);
        QTest::newRow("not numbers") << "port=x,duration=-5" << -1 << qint64(-1);
        QTest::newRow("empty") << "" << -1 << qint64(-1);
    }
    void parseAdvertisement()
    {
        QFETCH(QString, value);
        QFETCH(int, port);
        QFETCH(qint64, duration);
        const StsAdvertisement sts = StsAdvertisement::parse(value);
        QCOMPARE(sts.port, port);
        QCOMPARE(sts.duration, duration);
    }

    // Kept in the file across store objects; host names fold case; expiry and duration 0 remove.
    void storeKeepsRenewsAndExpires()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        {
            StsPolicyStore store(storePath());
            QVERIFY(store.store(QStringLiteral("IRC.Example.NET"), 6697, 60, now));
        }
        StsPolicyStore store(storePath());
        auto policy = store.policy(QStringLiteral("irc.example.net"), now.addSecs(59));
        QVERIFY(policy);
        QCOMPARE(policy->port, 6697);
        QCOMPARE(policy->expires.toSecsSinceEpoch(), now.addSecs(60).toSecsSinceEpoch());
        QVERIFY(store.store(QStringLiteral("irc.example.net"), 6697, 600, now.addSecs(59)));   // renewed
        QVERIFY(store.policy(QStringLiteral("irc.example.net"), now.addSecs(120)));
        QVERIFY(!store.policy(QStringLiteral("irc.example.net"), now.addSecs(660)));
        QVERIFY(!readStore().contains("irc.example.net"));   // the expired policy left the file
        QVERIFY(store.store(QStringLiteral("other.net"), 6697, 60, now));
        QVERIFY(store.store(QStringLiteral("other.net"), 6697, 0, now));
        QVERIFY(!store.policy(QStringLiteral("other.net"), now));
    }

    void unwritableStoreSaysSo()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StsPolicyStore store(m_dir.filePath(QStringLiteral("a-file/sts.ini")));
        QVERIFY(!store.store(QStringLiteral("irc.example.net"), 6697, 60));
        QVERIFY(store.errorString().contains(QStringLiteral("a-file/sts.ini")));
    }

    // A plain connection offered "sts" with a port asks for nothing and moves to TLS there; the
    // TLS connection's duration then stores the policy.
    void plainConnectionUpgrades_data()
    {
        QTest::addColumn<bool>("later");   // offered by CAP NEW once registered, not in CAP LS
        QTest::newRow("in CAP LS") << false;
        QTest::newRow("in CAP NEW") << true;
    }
    void plainConnectionUpgrades()
    {
        QFETCH(bool, later);
        StsPolicyStore store(storePath());
        FakeIrcServer plain, secure;
        QVERIFY(plain.isListening());
        QVERIFY(secure.listenTls(m_tls));
        Session s(&store);
        s.engine->setServerPort(plain.port());
        s.engine->setExtraCaCertificates({m_certificate});
        s.engine->Connect();
        QVERIFY(plain.waitForReceived("USER user"));
        const QByteArray sts = "sts=port=" + QByteArray::number(secure.port()) + ",duration=999";
        if (later) {
            plain.send(":srv CAP * LS :cap-notify\r\n");
            QVERIFY(plain.waitForReceived("CAP REQ :cap-notify"));
            plain.send(":srv CAP me ACK :cap-notify\r\n:srv 001 me :Welcome\r\n:srv CAP me NEW :" + sts + "\r\n");
        } else {
            plain.send(":srv CAP * LS :multi-prefix " + sts + "\r\n");
        }
        QVERIFY(secure.waitForReceived("USER user"));
        QVERIFY(secure.received().startsWith("CAP LS 302\r\n"));
        if (!later) {
            QVERIFY(!plain.received().contains("CAP REQ"));
            QVERIFY(!plain.received().contains("CAP END"));
        }
        QVERIFY(QTest::qWaitFor([&] { return !plain.hasClient(); }));
        QVERIFY(s.engine->usesTls());
        QCOMPARE(s.engine->connectionPort(), secure.port());
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|127.0.0.1 asks for secure connections only")).isEmpty());
        QVERIFY(!store.policy(QStringLiteral("127.0.0.1")));   // a plain connection's duration counts for nothing

        secure.send(":srv CAP * LS :multi-prefix sts=duration=300\r\n");
        QVERIFY(secure.waitForReceived("CAP REQ :multi-prefix"));
        const auto policy = store.policy(QStringLiteral("127.0.0.1"));
        QVERIFY(policy);
        QCOMPARE(policy->port, secure.port());
        QVERIFY(qAbs(policy->expires.secsTo(QDateTime::currentDateTimeUtc().addSecs(300))) < 30);
    }

    // Under a stored policy a connection set up as plain goes to the policy's TLS port; the
    // server's duration renews the policy, and a duration of 0 removes it.
    void policyAppliesAndIsRemoved()
    {
        StsPolicyStore store(storePath());
        FakeIrcServer plain, secure;
        QVERIFY(plain.isListening());
        QVERIFY(secure.listenTls(m_tls));
        QVERIFY(store.store(QStringLiteral("127.0.0.1"), secure.port(), 300));
        Session s(&store);
        s.engine->setServerPort(plain.port());
        s.engine->setExtraCaCertificates({m_certificate});
        s.engine->Connect();
        QVERIFY(secure.waitForReceived("USER user"));
        QVERIFY(!plain.waitForClient(200));
        QVERIFY(s.engine->isUnderStsPolicy());
        secure.send(":srv CAP * LS :sts=duration=6000\r\n");   // renewed on every connection
        QVERIFY(secure.waitForReceived("CAP END"));
        const auto renewed = store.policy(QStringLiteral("127.0.0.1"));
        QVERIFY(renewed);
        QVERIFY(renewed->expires > QDateTime::currentDateTimeUtc().addSecs(5000));
        QCOMPARE(renewed->port, secure.port());
        secure.send(":srv CAP me NEW :sts=duration=0\r\n");
        QVERIFY(QTest::qWaitFor([&] { return !store.policy(QStringLiteral("127.0.0.1")); }));
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|127.0.0.1 no longer asks")).isEmpty());
    }

    // A certificate that cannot be verified: the user may decide without a policy (tested with
    // the TLS tests); under a policy or an upgrade it is refused with no question.
    void unverifiedCertificateRefused_data()
    {
        QTest::addColumn<bool>("throughUpgrade");
        QTest::newRow("stored policy") << false;
        QTest::newRow("upgrade from plain") << true;
    }
    void unverifiedCertificateRefused()
    {
        QFETCH(bool, throughUpgrade);
        StsPolicyStore store(storePath());
        FakeIrcServer plain, secure;
        QVERIFY(plain.isListening());
        QVERIFY(secure.listenTls(m_tls));
        if (!throughUpgrade)
            QVERIFY(store.store(QStringLiteral("127.0.0.1"), secure.port(), 300));
        Session s(&store);
        s.engine->setServerPort(plain.port());
        s.engine->setRetries(2);   // a refused certificate is not tried again
        s.engine->Connect();
        if (throughUpgrade) {
            QVERIFY(plain.waitForReceived("USER user"));
            plain.send(":srv CAP * LS :sts=port=" + QByteArray::number(secure.port()) + "\r\n");
        }
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"), 10000);
        QVERIFY2(failure.contains(QStringLiteral("cannot be verified and the server asks for secure connections only")),
                 qPrintable(failure));
        QVERIFY(failure.contains(QStringLiteral("Subject: irc.sts.test")));
        QVERIFY(s.engine->isUnderStsPolicy());
        QVERIFY(!s.log.contains(QStringLiteral("onUntrustedCertificate|")));
        QVERIFY(!s.log.contains(QStringLiteral("onServerMessage|Cannot")));   // no "trying again"
        QVERIFY(!secure.received().contains("USER"));
    }

private:
    QString storePath() const { return m_dir.filePath(QStringLiteral("sts.ini")); }
    QByteArray readStore() const
    {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslConfiguration m_tls;
};

QTEST_GUILESS_MAIN(TestSts)
#include "tst_sts.moc"
