// SASL messages: AUTHENTICATE chunking, PLAIN, and SCRAM-SHA-256 against the RFC 7677 example.
#include "protocol/SaslMechanisms.h"
#include "protocol/TlsCertificates.h"

#include <QTest>

class TestSaslMechanisms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chunks_data()
    {
        QTest::addColumn<int>("messageBytes");
        QTest::addColumn<QList<int>>("chunkSizes");   // -1: the "+" line
        // 300 bytes are 400 base64 characters: a full last chunk needs a "+" after it.
        QTest::newRow("empty") << 0 << QList<int>{-1};
        QTest::newRow("short") << 10 << QList<int>{16};
        QTest::newRow("exactly one chunk") << 300 << QList<int>{400, -1};
        QTest::newRow("one chunk and a bit") << 301 << QList<int>{400, 4};
        QTest::newRow("exactly two chunks") << 600 << QList<int>{400, 400, -1};
    }
    void chunks()
    {
        QFETCH(int, messageBytes);
        QFETCH(QList<int>, chunkSizes);
        const QByteArray message(messageBytes, 'x');
        const QList<QByteArray> chunks = AuthenticateChunks(message);
        QList<int> sizes;
        QByteArray joined;
        for (const QByteArray &chunk : chunks) {
            sizes.append(chunk == "+" ? -1 : int(chunk.size()));
            if (chunk != "+")
                joined += chunk;
        }
        QCOMPARE(sizes, chunkSizes);
        QCOMPARE(QByteArray::fromBase64(joined), message);
    }

    void plainMessage()
    {
        QCOMPARE(SaslPlainMessage("jilles", "sesame"), QByteArray("jilles\0jilles\0sesame", 20));
    }

    // RFC 7677, section 3.
    void scramRfcExample()
    {
        ScramSha256 scram(QStringLiteral("user"), QStringLiteral("pencil"), "rOprNGfwEbeRWgbNEkqO");
        QCOMPARE(scram.clientFirst(), QByteArray("n,,n=user,r=rOprNGfwEbeRWgbNEkqO"));
        const QByteArray serverFirst =
            "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
        QCOMPARE(scram.clientFinal(serverFirst),
                 QByteArray("c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
                            "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ="));
        QVERIFY(scram.verifyServerFinal("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="));
        QVERIFY(!scram.verifyServerFinal("v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="));
        QVERIFY(!scram.verifyServerFinal("e=invalid-proof"));
    }

    void scramRefusesMalformedChallenges_data()
    {
        QTest::addColumn<QByteArray>("serverFirst");
        QTest::newRow("nonce not ours") << QByteArray("r=someoneElse123,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096");
        QTest::newRow("nonce not extended") << QByteArray("r=abc,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096");
        QTest::newRow("no salt") << QByteArray("r=abcdef,i=4096");
        QTest::newRow("no iterations") << QByteArray("r=abcdef,s=W22ZaJ0SNY7soEsUEjb6gQ==");
        QTest::newRow("zero iterations") << QByteArray("r=abcdef,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=0");
        QTest::newRow("absurd iterations") << QByteArray("r=abcdef,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=2000000000");
        QTest::newRow("server error") << QByteArray("e=unknown-user");
    }
    void scramRefusesMalformedChallenges()
    {
        QFETCH(QByteArray, serverFirst);
        ScramSha256 scram(QStringLiteral("user"), QStringLiteral("pencil"), "abc");
        QCOMPARE(scram.clientFinal(serverFirst), QByteArray());
        QVERIFY(!scram.error().isEmpty());
        // Nothing was computed, so no server signature can be accepted.
        QVERIFY(!scram.verifyServerFinal("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="));
    }

    void scramEscapesTheAccountName()
    {
        ScramSha256 scram(QStringLiteral("a=b,c"), QStringLiteral("x"), "nonce");
        QCOMPARE(scram.clientFirst(), QByteArray("n,,n=a=3Db=2Cc,r=nonce"));
    }

    void fingerprints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        QString colons;
        for (int i = 0; i < hex.size(); i += 2)
            colons += (i ? QStringLiteral(":") : QString()) + hex.mid(i, 2).toUpper();
        QTest::newRow("plain") << hex << hex;
        QTest::newRow("colons, upper case") << colons << hex;
        QTest::newRow("blanks around") << QStringLiteral("  ") + hex + QStringLiteral(" ") << hex;
        QTest::newRow("too short") << hex.left(62) << QString();
        QTest::newRow("not hex") << QString(hex).replace(0, 1, QLatin1Char('g')) << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void fingerprints()
    {
        QFETCH(QString, text);
        QTEST(NormalizedFingerprint(text), "normalized");
    }

    void verdicts()
    {
        const QString mine = QString(64, QLatin1Char('a')), other = QString(64, QLatin1Char('b'));
        QCOMPARE(JudgeCertificate(true, mine, QString()), CertificateVerdict::Accept);
        QCOMPARE(JudgeCertificate(false, mine, QString()), CertificateVerdict::Ask);
        QCOMPARE(JudgeCertificate(false, mine, mine), CertificateVerdict::Accept);
        QCOMPARE(JudgeCertificate(true, mine, other), CertificateVerdict::Mismatch);
        QCOMPARE(JudgeCertificate(false, mine, other), CertificateVerdict::Mismatch);
    }
};

QTEST_GUILESS_MAIN(TestSaslMechanisms)
#include "tst_sasl_mechanisms.moc"
