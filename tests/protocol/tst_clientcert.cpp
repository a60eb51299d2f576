// CERTFILE: the session presents the client certificate of a PEM file (certificate and key)
// to a TLS server, which sees it; an unreadable file is said in one line and the session goes on
// without it.
#include "protocol/IrcEngine.h"
#include "protocol/TlsCertificates.h"
#include "tests/protocol/IrcEventLog.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A self-signed certificate and its key from openssl, both in one PEM file.
bool MakeCertificate(const QString &folder, const QString &name, QString *error)
{
    const QString key = folder + "/" + name + "-key.pem", cert = folder + "/" + name + "-cert.pem";
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The key is written without a passphrase, so it can be loaded without asking. The name
    // becomes the subject of the certificate.
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name});
    // Also false when openssl cannot be started at all, so a machine without it fails here.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    QFile both(folder + "/" + name + ".pem");
    QFile c(cert), k(key);
    if (!both.open(QIODevice::WriteOnly) || !c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
        return false;
    // The client certificate is set as a single file name, so certificate and key have to share
    // one file.
    both.write(c.readAll() + k.readAll());
    return true;
}

// A null certificate stands for a missing file or one without a certificate in it.
QSslCertificate CertificateIn(const QString &path)
{
    const QList<QSslCertificate> all = QSslCertificate::fromPath(path);
    return all.isEmpty() ? QSslCertificate() : all.constFirst();
}
} // namespace

// Runs a real TLS handshake between a QSslServer and the engine on the loopback address. Both
// certificates are made once, before the first test.
class TestClientCertificate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A skip in this function skips all tests of the class. A failure here stops them too, since
    // they depend on both PEM files.
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QString error;
        QVERIFY2(MakeCertificate(m_dir.path(), "server", &error), qPrintable(error));
        QVERIFY2(MakeCertificate(m_dir.path(), "client", &error), qPrintable(error));
    }

    void presentedToTheServer_data()
    {
        QTest::addColumn<QString>("certFile");   // "client.pem", or a file that is not there
        QTest::addColumn<bool>("presented");
        QTest::newRow("certificate and key") << "client.pem" << true;
        QTest::newRow("missing file") << "nothing-here.pem" << false;
    }
    void presentedToTheServer()
    {
        QFETCH(QString, certFile);
        QFETCH(bool, presented);
        const ClientCertificate server = LoadClientCertificate(m_dir.filePath("server.pem"));
        QVERIFY2(server.isValid(), qPrintable(server.error));
        QSslServer tls;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(server.certificate);
        configuration.setPrivateKey(server.key);
        // QueryPeer asks without insisting. With VerifyPeer the handshake of the row without a
        // certificate would fail, and that row has to connect.
        configuration.setPeerVerifyMode(QSslSocket::QueryPeer);   // asks for a client certificate
        tls.setSslConfiguration(configuration);
        // Port 0 lets the system choose a free one. The engine gets the number from serverPort()
        // below.
        QVERIFY(tls.listen(QHostAddress::LocalHost, 0));

        SocketRouter router;
        IrcEngine engine;
        IrcEventLog log(&engine);
        router.Register(&engine, SocketRouter::SocketMessage);
        engine.setServerName("127.0.0.1");
        engine.setServerPort(tls.serverPort());
        engine.setNickName("certuser");
        engine.setTls(true);
        // No authority vouches for a self-signed certificate, so the engine is told its
        // fingerprint before it connects.
        engine.setTrustedFingerprint(FingerprintOf(server.certificate));
        engine.setClientCertificateFile(m_dir.filePath(certFile));
        engine.Connect();
        QVERIFY(QTest::qWaitFor([&] { return tls.hasPendingConnections(); }, 10000));
        auto *peer = qobject_cast<QSslSocket *>(tls.nextPendingConnection());
        QVERIFY(peer);
        QVERIFY(QTest::qWaitFor([&] { return peer->isEncrypted(); }, 10000));
        QVERIFY(!log.waitFor("onConnect|", 10000).isEmpty());
        if (presented) {
            // Compares what arrived at the server with what is in the file, so both ends of the
            // handshake are covered.
            QCOMPARE(FingerprintOf(peer->peerCertificate()), FingerprintOf(CertificateIn(m_dir.filePath("client.pem"))));
        } else {
            // The file is missing, so the server sees no certificate at all, and the user gets one
            // line about it.
            QVERIFY(peer->peerCertificate().isNull());
            QVERIFY(log.contains("onServerMessage|Cannot read the client certificate"));
        }
        // Reached by both rows: the first line of the session shows that it goes on with or
        // without a certificate.
        QVERIFY(QTest::qWaitFor([&] { return peer->canReadLine(); }));
        QCOMPARE(peer->readLine(), QByteArray("CAP LS 302\r\n"));
    }

private:
    // Shared by all rows and deleted with its files when the test object goes.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestClientCertificate)
#include "tst_clientcert.moc"
