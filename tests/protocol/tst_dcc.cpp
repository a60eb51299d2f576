/*
 * Exercises DCC chat and file transfer over loopback connections, together with the helpers that
 * encode acknowledgements, build offer lines and split chat text. Two DccTestSide objects are
 * linked so that an offer from one engine reaches the other, which takes it up unless autoAccept
 * is off; each side collects events, progress and failure texts for the checks. Where a peer has
 * to misbehave, a bare socket or server takes the place of one side. init() builds a new folder
 * and pair of sides for each test and cleanup() removes them. Results arrive through the event
 * loop, so the checks mostly wait for them with the QTRY macros.
 */
#include "protocol/DccProtocol.h"
#include "tests/protocol/DccTestSide.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {
// The seed is fixed, so calls with the same size give the same bytes. A test can therefore build
// the expected content again without having kept it.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    // Fills whole groups of four bytes. For a size of 10 these are the bytes 0 to 7, and the loop
    // below sets 8 and 9, so no byte stays uninitialized.
    for (qint64 i = 0; i + 4 <= size; i += 4) {
        const quint32 value = generator.generate();
        memcpy(bytes.data() + i, &value, 4);
    }
    for (qint64 i = size & ~qint64(3); i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

// A failed check in here returns from this helper and not from the test that called it, though the
// test still counts as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The marker keeps a missing file apart from an empty one, since both would otherwise read as no
// bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class TestDcc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void acknowledgementBytes_data();
    void acknowledgementBytes();
    void acknowledgementsSplitAnywhere();
    void acknowledgementsUnwrap_data();
    void acknowledgementsUnwrap();
    void offerLines();
    void splitsLines_data();
    void splitsLines();
    void alternativeNames_data();
    void alternativeNames();

    void chatBothWays();
    void sendsFile_data();
    void sendsFile();
    void refusesUnsafeNames_data();
    void refusesUnsafeNames();
    void neverOverwritesExistingFile();
    void senderClosingEarlyLeavesPartialFile();
    void receiverClosingEarlyFailsTheSend();
    void unacceptedOfferTimesOut_data();
    void unacceptedOfferTimesOut();
    void closingMidTransferEndsBothSides_data();
    void closingMidTransferEndsBothSides();
    void refusedConnectionIsReported();
    void missingSourceIsReported();
    void shrinkingSourceFailsTheSend();
    void fullDiskFailsTheReceive();
    void eventsWaitWhileTheClientHoldsThem();
    void resumesFromThePartialFile_data();
    void resumesFromThePartialFile();
    void resumeBeyondTheFileIsNotAccepted();
    void passiveOffersBothWays_data();
    void passiveOffersBothWays();
    void offersListenInThePortRange();
    void listenAddressFollowsTheOfferAddress_data();
    void listenAddressFollowsTheOfferAddress();
    void offerAddressIsNamedAndReachable_data();
    void offerAddressIsNamedAndReachable();
    void progressFollowsABurstDuringThePause();
    void progressHasEveryByteBeforeAHangUp_data();
    void progressHasEveryByteBeforeAHangUp();
    void bandwidthLimitIsHeld_data();
    void bandwidthLimitIsHeld();

private:
    // These two stand outside the slots section, so Qt Test does not run them as tests.
    void sendAndWait(const QString &name, const QByteArray &content);
    void sendAndWaitForSender(const QString &name, const QByteArray &content);

    // Declared before the two sides, which keep their files in it, so it also outlives them if the
    // members are destroyed without cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DccTestSide> m_alice;
    std::unique_ptr<DccTestSide> m_bob;
};

void TestDcc::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Holds the files to be sent, apart from the folders the two sides save into, so a received
    // file can never be mistaken for its source.
    QDir(m_dir->path()).mkpath(QStringLiteral("out"));
    m_alice = std::make_unique<DccTestSide>(QStringLiteral("alice"), m_dir->filePath(QStringLiteral("alice-in")));
    m_bob = std::make_unique<DccTestSide>(QStringLiteral("bob"), m_dir->filePath(QStringLiteral("bob-in")));
    // Linked both ways, because a transfer also needs lines going back: a request to resume, its
    // acceptance, and the answer to a passive offer.
    DccTestSide::link(*m_alice, *m_bob);
    DccTestSide::link(*m_bob, *m_alice);
}

void TestDcc::cleanup()
{
    // The sides go before the folder, so nothing is still writing into it when it is deleted.
    m_alice.reset();
    m_bob.reset();
    m_dir.reset();
}

// An acknowledgement is the low 32 bits of the byte count, highest byte first. 5 GiB + 7 is
// 0x140000007, so 40000007 goes over the wire.
void TestDcc::acknowledgementBytes_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QByteArray>("wire");
    const qint64 GiB = qint64(1) << 30;
    QTest::newRow("small") << qint64(1024) << QByteArray::fromHex("00000400");
    QTest::newRow("largest 32-bit count") << (4 * GiB - 1) << QByteArray::fromHex("ffffffff");
    QTest::newRow("4 GiB wraps to 0") << 4 * GiB << QByteArray::fromHex("00000000");
    QTest::newRow("past 4 GiB") << (5 * GiB + 7) << QByteArray::fromHex("40000007");
    QTest::newRow("1 TiB + 1") << (1024 * GiB + 1) << QByteArray::fromHex("00000001");
}

void TestDcc::acknowledgementBytes()
{
    QFETCH(qint64, received);
    QFETCH(QByteArray, wire);
    QCOMPARE(DccProtocol::encodeAck(received), wire);
    DccProtocol::AckDecoder decoder;
    // The decoder can only return those 32 bits. Finding the full count again is the work of
    // unwrapAck().
    QCOMPARE(decoder.feed(wire.constData(), wire.size()), std::optional<quint32>(quint32(received)));
}

void TestDcc::acknowledgementsSplitAnywhere()
{
    const QByteArray stream = DccProtocol::encodeAck(0x01020304) + DccProtocol::encodeAck(0x0a0b0c0d);
    DccProtocol::AckDecoder decoder;
    // Three bytes are no whole acknowledgement yet. The next two complete the first value and
    // leave one byte over, which the last three turn into the second.
    QCOMPARE(decoder.feed(stream.constData(), 3), std::nullopt);
    QCOMPARE(decoder.feed(stream.constData() + 3, 2), std::optional<quint32>(0x01020304u));
    QCOMPARE(decoder.feed(stream.constData() + 5, 3), std::optional<quint32>(0x0a0b0c0du));
}

// The full count is the one with these low 32 bits that lies between what was acknowledged before
// and what was sent. In the row crossing 4 GiB, 16 lies below the last count, so one lap is added,
// giving 4 GiB + 16.
void TestDcc::acknowledgementsUnwrap_data()
{
    QTest::addColumn<quint32>("ack");
    QTest::addColumn<qint64>("acked");
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("full");   // -1: not believed
    const qint64 G4 = qint64(1) << 32;
    QTest::newRow("below 4 GiB") << 5000u << qint64(1000) << qint64(9000) << qint64(5000);
    QTest::newRow("crossing 4 GiB") << 16u << (G4 - 100) << (G4 + 1000) << (G4 + 16);
    QTest::newRow("exactly 4 GiB") << 0u << (G4 - 100) << G4 << G4;
    QTest::newRow("third lap") << 7u << (2 * G4 + 3) << (2 * G4 + 50) << (2 * G4 + 7);
    // 9001 is one more than was sent, and adding laps only takes it further away.
    QTest::newRow("beyond what was sent") << 9001u << qint64(1000) << qint64(9000) << qint64(-1);
    // 500 lies below the 1000 already acknowledged, and one lap more is far beyond the 9000 sent.
    QTest::newRow("backwards") << 500u << qint64(1000) << qint64(9000) << qint64(-1);
    // Equal to the last count is allowed: it brings no progress, but it is not an error.
    QTest::newRow("repeated") << 1000u << qint64(1000) << qint64(9000) << qint64(1000);
}

void TestDcc::acknowledgementsUnwrap()
{
    QFETCH(quint32, ack);
    QFETCH(qint64, acked);
    QFETCH(qint64, sent);
    QFETCH(qint64, full);
    const std::optional<qint64> got = DccProtocol::unwrapAck(ack, acked, sent);
    // No count is negative, so -1 can stand for "no value" in the table.
    QCOMPARE(got.value_or(-1), full);
}

void TestDcc::offerLines()
{
    QCOMPARE(DccProtocol::chatOfferLine(QStringLiteral("bob"), 2130706433u, 5000),
             QStringLiteral("PRIVMSG bob :\x01" "DCC CHAT chat 2130706433 5000\x01\r\n"));
    QCOMPARE(DccProtocol::sendOfferLine(QStringLiteral("bob"), QStringLiteral("my \"big\" file.zip"), 16909060u, 6000,
                                        123),
             QStringLiteral("PRIVMSG bob :\x01" "DCC SEND \"my _big_ file.zip\" 16909060 6000 123\x01\r\n"));
    // Each line break character becomes an underscore. Left as it is, it would end the IRC line
    // and let the rest of the name pass as a command.
    QCOMPARE(DccProtocol::offeredName(QStringLiteral("evil\r\nQUIT")), QStringLiteral("evil__QUIT"));
}

void TestDcc::splitsLines_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    // The second piece ends between CR and LF, so the reader has to keep the CR until it knows
    // what follows.
    QTest::newRow("CR LF and bare LF") << QList<QByteArray>{"one\r\ntwo\nthr", "ee\r", "\n"}
                                       << QStringList{"one", "two", "three"};
    QTest::newRow("CR inside a line stays") << QList<QByteArray>{"a\rb\n"} << QStringList{"a\rb"};
    QTest::newRow("empty lines") << QList<QByteArray>{"\n\r\n"} << QStringList{"", ""};
    QTest::newRow("no line end yet") << QList<QByteArray>{"partial"} << QStringList{};
    // A line is kept up to 4096 bytes: 10 x and 4086 y. The other 914 y are dropped up to the line
    // end, and the line after it must be whole again.
    QTest::newRow("over-long line cut, rest dropped")
        << QList<QByteArray>{QByteArray(10, 'x'), QByteArray(5000, 'y'), "\nnext\n"}
        << QStringList{QString(10, QLatin1Char('x')) + QString(4086, QLatin1Char('y')), "next"};
    // A lone byte E9 is not valid UTF-8. Read as Latin-1 it becomes the accented e that the sender
    // meant.
    QTest::newRow("invalid UTF-8 read as Latin-1") << QList<QByteArray>{"caf\xe9\n"}
                                                   << QStringList{QString::fromLatin1("caf\xe9")};
}

void TestDcc::splitsLines()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    DccProtocol::LineReader reader;
    QStringList got;
    for (const QByteArray &piece : pieces) {
        reader.append(piece);
        // One piece can complete several lines or none, so the reader is emptied before the next
        // piece goes in.
        while (std::optional<QByteArray> line = reader.next())
            got << DccProtocol::decodeLine(*line);
    }
    QCOMPARE(got, lines);
}

// The number goes before the last dot only, so "src.tar.gz" keeps just ".gz" behind it. A dot at
// the very start does not begin an extension.
void TestDcc::alternativeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("second");
    QTest::newRow("extension") << QStringLiteral("photo.jpg") << QStringLiteral("photo (2).jpg");
    QTest::newRow("two dots") << QStringLiteral("src.tar.gz") << QStringLiteral("src.tar (2).gz");
    QTest::newRow("no extension") << QStringLiteral("README") << QStringLiteral("README (2)");
    QTest::newRow("hidden file") << QStringLiteral(".profile") << QStringLiteral(".profile (2)");
}

void TestDcc::alternativeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, second);
    QCOMPARE(DccProtocol::numberedName(name, 2), second);
}

void TestDcc::chatBothWays()
{
    QObject *aliceWindow = m_alice->newWindow();
    m_alice->engine.OfferChat(QStringLiteral("bob"), aliceWindow);
    // Compared without waiting: the offer has left by the time OfferChat() returns. The port at
    // the end of the line is chosen at run time, so only the beginning is checked.
    QCOMPARE(m_alice->offersSent.size(), 1);
    QVERIFY(m_alice->offersSent[0].startsWith(QStringLiteral("PRIVMSG bob :\x01" "DCC CHAT chat 2130706433 ")));
    // Bob's side accepts by itself, and its new window is the sign of it.
    QTRY_COMPARE(m_bob->windows.size(), 1);
    QObject *bobWindow = m_bob->windows[0];

    // The accepting side may write at once, even before it is connected; lines are cut at LF
    // with the CR dropped.
    m_bob->engine.SendChatLine(QStringLiteral("hello alice\r\n"), m_bob->handleOf(bobWindow));
    QTRY_VERIFY(!m_alice->lines.isEmpty());
    QCOMPARE(m_alice->lines, QStringList{QStringLiteral("<bob>   hello alice")});
    m_alice->engine.SendChatLine(QStringLiteral("hi bob\r\n"), m_alice->handleOf(aliceWindow));
    // Given without a line end, in contrast to the call above, and it still has to reach Bob as a
    // line of its own.
    m_alice->engine.SendChatLine(QString::fromUtf8("caf\u00e9"), m_alice->handleOf(aliceWindow));
    QTRY_COMPARE(m_bob->lines.size(), 2);
    QCOMPARE(m_bob->lines, (QStringList{QStringLiteral("<alice>   hi bob"), QString::fromUtf8("<alice>   caf\u00e9")}));

    // Bob closes his window: Alice's chat ends, Bob gets nothing but the removal.
    m_bob->engine.CloseConnection(m_bob->handleOf(bobWindow));
    QTRY_COMPARE(m_alice->chatClosed, 1);
    // Both windows have to be released, not only told that the chat is over.
    QTRY_COMPARE(m_alice->live, 0);
    QTRY_COMPARE(m_bob->live, 0);
    // Only the side that did not close is told of the end.
    QCOMPARE(m_bob->chatClosed, 0);
    QVERIFY(m_alice->failures.isEmpty());
    QVERIFY(m_bob->failures.isEmpty());
    // Closing again, as a window does after the chat ended, is harmless.
    m_alice->engine.CloseConnection(m_alice->handleOf(aliceWindow));
    // A second close report would come from the event loop right after.
    QTest::qWait(50);
    // The count is still 1, so neither the end of the connection nor the second close was reported
    // again.
    QCOMPARE(m_alice->chatClosed, 1);
}

// Sends a file from Alice to Bob and returns when both sides have finished without a failure.
// Bob's events have to flow for this, otherwise see sendAndWaitForSender().
void TestDcc::sendAndWait(const QString &name, const QByteArray &content)
{
    const QString source = m_dir->filePath(QStringLiteral("out/") + name);
    writeFile(source, content);
    m_alice->engine.SendFile(QStringLiteral("bob"), source, content.size(), 1024, m_alice->newWindow());
    // Waits for success or failure on each side, so a failed transfer ends the wait at once and
    // its text shows in the comparisons below.
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->done + m_alice->failures.size() > 0 && m_bob->done + m_bob->failures.size() > 0,
                             20000);
    QCOMPARE(m_alice->failures, QStringList());
    QCOMPARE(m_bob->failures, QStringList());
    QTRY_COMPARE(m_alice->live, 0);
    QTRY_COMPARE(m_bob->live, 0);
}

// Watches Alice only. It is for tests that hold back Bob's events, where sendAndWait() would wait
// in vain for his counters.
void TestDcc::sendAndWaitForSender(const QString &name, const QByteArray &content)
{
    const QString source = m_dir->filePath(QStringLiteral("out/") + name);
    writeFile(source, content);
    m_alice->engine.SendFile(QStringLiteral("bob"), source, content.size(), 1024, m_alice->newWindow());
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->done + m_alice->failures.size() > 0, 20000);
    QCOMPARE(m_alice->failures, QStringList());
    QTRY_COMPARE(m_alice->live, 0);
}

void TestDcc::sendsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("quotedInOffer");
    // The size is no multiple of 1024, so the last block is a short one.
    QTest::newRow("a few megabytes") << QStringLiteral("data.bin") << qint64(5 * 1024 * 1024 + 333) << QString();
    QTest::newRow("name with blanks") << QStringLiteral("my holiday photo.jpg") << qint64(70000)
                                      << QStringLiteral("\"my holiday photo.jpg\"");
    // No byte ever arrives to trigger the end of the transfer, and still both sides have to finish
    // and the file has to exist.
    QTest::newRow("empty file") << QStringLiteral("empty.txt") << qint64(0) << QString();
}

void TestDcc::sendsFile()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, quotedInOffer);
    const QByteArray content = randomBytes(size);
    sendAndWait(name, content);
    if (!quotedInOffer.isEmpty())
        QVERIFY2(m_alice->offersSent.value(0).contains(quotedInOffer), qPrintable(m_alice->offersSent.value(0)));

    const QString target = m_bob->saveDir + QLatin1Char('/') + name;
    QCOMPARE(m_bob->lastDonePath, target);
    const QByteArray received = readFile(target);
    // The size is compared first, so that a cut transfer shows up as a plain number.
    QCOMPARE(received.size(), content.size());
    QVERIFY(received == content);
    QCOMPARE(m_alice->done, 1);
    QCOMPARE(m_bob->done, 1);
    // The first event names the path of the finished file, not that of the partial one.
    QCOMPARE(m_bob->events.first(), QStringLiteral("start GET ") + target);
    QVERIFY(m_alice->events.first().startsWith(QStringLiteral("start SEND ")));
    // Progress adds up to the size on both sides, in steps, not per 1024 bytes.
    QCOMPARE(m_bob->progressTotal, size);
    QCOMPARE(m_alice->progressTotal, size);
    // One report per 1024 bytes would make over 5000 for the largest file. The bound allows one
    // for every 16 blocks and two extra: 5243213 / 1024 / 16 + 2 = 322.
    QVERIFY2(m_bob->progressReports <= size / 1024 / 16 + 2, qPrintable(QString::number(m_bob->progressReports)));
}

// Names that would lead out of the folder, name no file at all, or contain control characters.
void TestDcc::refusesUnsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("empty") << QString();
    QTest::newRow("control character") << QStringLiteral("bad\x07name.txt");
    QTest::newRow("line break") << QStringLiteral("two\nlines");
}

void TestDcc::refusesUnsafeNames()
{
    QFETCH(QString, name);
    // It really listens, so a connection attempt would succeed and show up below as a pending
    // connection.
    QTcpServer sender; // a peer that must never be contacted
    QVERIFY(sender.listen(QHostAddress::LocalHost));
    QObject *window = m_bob->newWindow();
    // Calls the engine directly with the bad name. The refusal has to come from the engine and not
    // from whoever handles the offer.
    m_bob->engine.AcceptFile(QStringLiteral("alice"), m_bob->saveDir + QLatin1Char('/') + name, 10,
                             QStringLiteral("127.0.0.1"), sender.serverPort(), 1024, window);
    QTRY_COMPARE(m_bob->failures.size(), 1);
    QVERIFY2(m_bob->failures[0].startsWith(QStringLiteral("Refused to save the file")), qPrintable(m_bob->failures[0]));
    QTRY_COMPARE(m_bob->live, 0);
    // After the refusal: a connection attempt would have reached the listener by now.
    QTest::qWait(50);
    QVERIFY(!sender.hasPendingConnections());
    // Refused before anything touched the disk: neither the file nor a partial one is there.
    QCOMPARE(QDir(m_bob->saveDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(m_bob->done, 0);
}

void TestDcc::neverOverwritesExistingFile()
{
    // The folder is created here because the two older files have to be in it before anything is
    // received.
    QDir().mkpath(m_bob->saveDir);
    writeFile(m_bob->saveDir + QStringLiteral("/report.txt"), "old");
    writeFile(m_bob->saveDir + QStringLiteral("/report (1).txt"), "older");
    const QByteArray content = randomBytes(3000);
    sendAndWait(QStringLiteral("report.txt"), content);
    // Both "report.txt" and "report (1).txt" are taken, so the search goes on to (2). The two old
    // files must keep their content.
    QCOMPARE(m_bob->lastDonePath, m_bob->saveDir + QStringLiteral("/report (2).txt"));
    QCOMPARE(readFile(m_bob->saveDir + QStringLiteral("/report (2).txt")), content);
    QCOMPARE(readFile(m_bob->saveDir + QStringLiteral("/report.txt")), QByteArray("old"));
    QCOMPARE(readFile(m_bob->saveDir + QStringLiteral("/report (1).txt")), QByteArray("older"));
}

void TestDcc::senderClosingEarlyLeavesPartialFile()
{
    // A sender that offers 5000 bytes, sends 1000 and hangs up.
    QTcpServer sender;
    QVERIFY(sender.listen(QHostAddress::LocalHost));
    connect(&sender, &QTcpServer::newConnection, this, [&sender] {
        QTcpSocket *peer = sender.nextPendingConnection();
        peer->write(randomBytes(1000));
        // Closes only after the bytes written before have gone out, so the receiver gets all 1000.
        peer->disconnectFromHost();
    });
    m_bob->engine.AcceptFile(QStringLiteral("alice"), m_bob->saveDir + QStringLiteral("/part.bin"), 5000,
                             QStringLiteral("127.0.0.1"), sender.serverPort(), 1024, m_bob->newWindow());
    QTRY_COMPARE(m_bob->failures.size(), 1);
    // The text has to give the count received, the count expected and the name under which the
    // part remains.
    QCOMPARE(m_bob->failures[0],
             QStringLiteral("Peer closed early at 1000 of 5000 bytes; the partial file part.bin.part is kept"));
    QCOMPARE(m_bob->done, 0);
    QTRY_COMPARE(m_bob->live, 0);
    // The partial file keeps its ".part": nothing looks complete that is not.
    QCOMPARE(readFile(m_bob->saveDir + QStringLiteral("/part.bin.part")), randomBytes(1000));
    // The final name is given only to a complete file.
    QVERIFY(!QFileInfo::exists(m_bob->saveDir + QStringLiteral("/part.bin")));
}

void TestDcc::receiverClosingEarlyFailsTheSend()
{
    // A receiver that connects, sends nonsense acknowledgements (past the size, backwards),
    // never reads, and hangs up.
    // Larger than the send-ahead window and what the system buffers, so it cannot all leave.
    const qint64 size = 48 * 1024 * 1024;
    const QString source = m_dir->filePath(QStringLiteral("out/big.bin"));
    writeFile(source, randomBytes(size));
    // Keeps Bob's engine out of it, so that the bare socket below can answer the offer.
    m_bob->autoAccept = false;
    m_alice->engine.SendFile(QStringLiteral("bob"), source, size, 1024, m_alice->newWindow());
    const std::optional<DccOffer> offer = parseDccOffer(m_alice->offersSent.value(0));
    QVERIFY(offer);
    QCOMPARE(offer->size, size);
    QTcpSocket receiver;
    // The socket takes in hardly anything, so the system's buffers fill up and the sender stalls
    // in the middle of the file.
    receiver.setReadBufferSize(1);
    receiver.connectToHost(QHostAddress::LocalHost, offer->port);
    QVERIFY(receiver.waitForConnected(5000));
    // Four false acknowledgements: one byte past the size, the largest value, and the eight
    // letters of "garbage!" read as two more. None of them may make the sender believe that the
    // file has arrived.
    receiver.write(DccProtocol::encodeAck(size + 1) + DccProtocol::encodeAck(0xffffffffu) + "garbage!");
    QVERIFY(receiver.waitForBytesWritten(5000));
    // The sender reads the bogus acknowledgements before the connection goes.
    QTest::qWait(200);
    // Drops the connection at once, with the sent data still unread.
    receiver.abort();
    QTRY_COMPARE(m_alice->failures.size(), 1);
    QVERIFY2(m_alice->failures[0].startsWith(QStringLiteral("Peer closed early at ")), qPrintable(m_alice->failures[0]));
    QCOMPARE(m_alice->done, 0);
    QTRY_COMPARE(m_alice->live, 0);
}

void TestDcc::unacceptedOfferTimesOut_data()
{
    QTest::addColumn<bool>("chat");
    QTest::newRow("file") << false;
    QTest::newRow("chat") << true;
}

void TestDcc::unacceptedOfferTimesOut()
{
    QFETCH(bool, chat);
    const QString source = m_dir->filePath(QStringLiteral("out/lonely.txt"));
    writeFile(source, "nobody wants me");
    m_bob->autoAccept = false;
    // One second, set before the offer is made. The failure text below repeats this number.
    m_alice->engine.setOfferTimeout(1);
    if (chat)
        m_alice->engine.OfferChat(QStringLiteral("bob"), m_alice->newWindow());
    else
        m_alice->engine.SendFile(QStringLiteral("bob"), source, 15, 1024, m_alice->newWindow());
    // An open offer counts as live from the start, so its window is kept until the offer is taken
    // up or runs out.
    QCOMPARE(m_alice->live, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->failures.size(), 1, 5000);
    QCOMPARE(m_alice->failures[0], QStringLiteral("Timed out: the offer was not accepted within 1 s"));
    // A chat window also learns that its chat is closed. A file transfer has only the failure.
    QCOMPARE(m_alice->chatClosed, chat ? 1 : 0);
    QTRY_COMPARE(m_alice->live, 0);
    // The port is closed again.
    const std::optional<DccOffer> offer = parseDccOffer(m_alice->offersSent.value(0));
    QVERIFY(offer);
    QTcpSocket late;
    // Uses the port from the expired offer. The connection must fail, or a late peer could still
    // get in.
    late.connectToHost(QHostAddress::LocalHost, offer->port);
    QVERIFY(!late.waitForConnected(2000));
}

void TestDcc::closingMidTransferEndsBothSides_data()
{
    QTest::addColumn<bool>("senderCloses");
    QTest::newRow("receiver closes") << false;
    QTest::newRow("sender closes") << true;
}

void TestDcc::closingMidTransferEndsBothSides()
{
    QFETCH(bool, senderCloses);
    // Large enough that the transfer is still running when the first progress report comes.
    const qint64 size = 64 * 1024 * 1024;
    const QString source = m_dir->filePath(QStringLiteral("out/movie.mkv"));
    writeFile(source, randomBytes(size));
    // One side closes its window from inside the first progress report it gets.
    DccTestSide *closer = senderCloses ? m_alice.get() : m_bob.get();
    DccTestSide *other = senderCloses ? m_bob.get() : m_alice.get();
    // The engine is called from inside its own signal, so it has to cope with the connection going
    // away in the middle of its own report.
    closer->onFirstProgress = [closer] { closer->engine.CloseConnection(closer->handleOf(closer->windows.value(0))); };
    m_alice->engine.SendFile(QStringLiteral("bob"), source, size, 1024, m_alice->newWindow());
    // Only the side that did not close gets a failure, because for it the end came unexpectedly.
    QTRY_COMPARE_WITH_TIMEOUT(other->failures.size(), 1, 10000);
    QVERIFY2(other->failures[0].startsWith(QStringLiteral("Peer closed early at ")), qPrintable(other->failures[0]));
    QTRY_COMPARE(m_bob->live, 0);
    QTRY_COMPARE(m_alice->live, 0);
    // After both sides ended: further reports would follow within this.
    QTest::qWait(100);
    // No storm after the close: one progress report, no completion, no failure on the closing side.
    QCOMPARE(closer->progressReports, 1);
    QCOMPARE(closer->failures, QStringList());
    QCOMPARE(m_bob->done + m_alice->done, 0);
    QVERIFY(!QFileInfo::exists(m_bob->saveDir + QStringLiteral("/movie.mkv")));
    // What is on disk has to agree with the count in the messages below, whichever side closed.
    const qint64 kept = QFileInfo(m_bob->saveDir + QStringLiteral("/movie.mkv.part")).size();
    QVERIFY2(kept < size, qPrintable(QString::number(kept)));
    if (senderCloses) {
        QCOMPARE(m_bob->failures[0], QStringLiteral("Peer closed early at %1 of %2 bytes; the partial file "
                                                     "movie.mkv.part is kept").arg(kept).arg(size));
        // The sender has no partial file to tell about, so closing leaves no note on its side.
        QCOMPARE(m_alice->notes, QStringList());
    } else {
        // The receive that was cancelled says what it kept.
        QCOMPARE(m_bob->notes, QStringList{QStringLiteral("Cancelled receiving movie.mkv from alice at %1 of %2 bytes; "
                                                          "the partial file movie.mkv.part is kept").arg(kept).arg(size)});
    }
}

void TestDcc::refusedConnectionIsReported()
{
    // Gets a port from the system and gives it back, so that nothing listens on it and the
    // connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    m_bob->engine.AcceptChat(QStringLiteral("alice"), QStringLiteral("127.0.0.1"), port, m_bob->newWindow());
    QTRY_COMPARE(m_bob->failures.size(), 1);
    QCOMPARE(m_bob->failures[0], QStringLiteral("Refused by peer (127.0.0.1:%1)").arg(port));
    QCOMPARE(m_bob->chatClosed, 1);
    QTRY_COMPARE(m_bob->live, 0);

    // A refused file leaves no empty file behind.
    m_bob->engine.AcceptFile(QStringLiteral("alice"), m_bob->saveDir + QStringLiteral("/never.bin"), 100,
                             QStringLiteral("127.0.0.1"), port, 1024, m_bob->newWindow());
    QTRY_COMPARE(m_bob->failures.size(), 2);
    QCOMPARE(m_bob->failures[1], QStringLiteral("Refused by peer (127.0.0.1:%1)").arg(port));
    // Still 1 from the chat above: a failed file transfer does not count as a closed chat.
    QCOMPARE(m_bob->chatClosed, 1);
    QVERIFY(!QFileInfo::exists(m_bob->saveDir + QStringLiteral("/never.bin")));

    // Nor does a refused offer of an empty file: the empty file on disk would look received.
    m_bob->engine.AcceptFile(QStringLiteral("alice"), m_bob->saveDir + QStringLiteral("/empty.txt"), 0,
                             QStringLiteral("127.0.0.1"), port, 1024, m_bob->newWindow());
    // With a size of 0 nothing is left to receive, so only the failed connection tells this case
    // from a finished transfer.
    QTRY_COMPARE(m_bob->failures.size(), 3);
    QVERIFY(!QFileInfo::exists(m_bob->saveDir + QStringLiteral("/empty.txt")));
}

void TestDcc::missingSourceIsReported()
{
    const QString missing = m_dir->filePath(QStringLiteral("out/not-there.txt"));
    m_alice->engine.SendFile(QStringLiteral("bob"), missing, 10, 1024, m_alice->newWindow());
    // Reported before SendFile() returns, so there is nothing to wait for.
    QCOMPARE(m_alice->failures.size(), 1);
    QVERIFY2(m_alice->failures[0].startsWith(QStringLiteral("Cannot read ") + missing), qPrintable(m_alice->failures[0]));
    // Bob must not hear of a file that cannot be read.
    QVERIFY(m_alice->offersSent.isEmpty());
    QTRY_COMPARE(m_alice->live, 0);
}

void TestDcc::shrinkingSourceFailsTheSend()
{
    const qint64 size = 64 * 1024 * 1024;
    const QString source = m_dir->filePath(QStringLiteral("out/shrinking.bin"));
    writeFile(source, randomBytes(size));
    // Cut to 1 MiB at the first report, while the offer promised 64 MiB. The sender finds the end
    // of the file long before the promised size.
    m_alice->onFirstProgress = [source] { QFile::resize(source, 1024 * 1024); };
    m_alice->engine.SendFile(QStringLiteral("bob"), source, size, 1024, m_alice->newWindow());
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->failures.size(), 1, 10000);
    QVERIFY2(m_alice->failures[0].startsWith(QStringLiteral("The file vanished or shrank while sending")),
             qPrintable(m_alice->failures[0]));
    // The sender cannot make up the missing bytes, so it hangs up, and Bob sees an early end and
    // not a file that looks complete.
    QTRY_COMPARE(m_bob->failures.size(), 1);
    QVERIFY2(m_bob->failures[0].startsWith(QStringLiteral("Peer closed early at ")), qPrintable(m_bob->failures[0]));
    QCOMPARE(m_alice->done + m_bob->done, 0);
}

void TestDcc::fullDiskFailsTheReceive()
{
    // A file size limit makes writes fail as a full disk does.
    const QByteArray content = randomBytes(3 * 1024 * 1024);
    const QString source = m_dir->filePath(QStringLiteral("out/too-big.bin"));
    // Written before the limit is set, since the limit applies to this process as a whole and
    // would stop the 3 MiB source as well.
    writeFile(source, content);
    QDir().mkpath(m_bob->saveDir);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // afterwards.
    small.rlim_cur = 1024 * 1024;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the engine can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    m_alice->engine.SendFile(QStringLiteral("bob"), source, content.size(), 1024, m_alice->newWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!m_bob->failures.isEmpty(), 10000);
    // Limit and handler apply to the whole process, so both are put back for the tests that follow
    // and write large files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // The system's own words, and the count of what is really on disk.
    QCOMPARE(m_bob->failures[0], QStringLiteral("Cannot write to the disk: File too large (1048576 of 3145728 bytes "
                                                "written); the partial file too-big.bin.part is kept"));
    // Bob gives up, so the sender fails too and is not left waiting for acknowledgements.
    QTRY_COMPARE(m_alice->failures.size(), 1);
    QCOMPARE(m_alice->done + m_bob->done, 0);
    QTRY_COMPARE(m_bob->live, 0);
    // Exactly the limit: what was written before the failure is kept, and nothing is counted that
    // did not reach the disk.
    QCOMPARE(QFileInfo(m_bob->saveDir + QStringLiteral("/too-big.bin.part")).size(), 1024 * 1024);
}

void TestDcc::eventsWaitWhileTheClientHoldsThem()
{
    // Bob's client has a question open: his events wait, his transfer goes on.
    const QByteArray content = randomBytes(1024 * 1024);
    m_bob->router.HoldEvents();
    // Waits for Alice alone, as Bob's counters stand still while his events are held.
    sendAndWaitForSender(QStringLiteral("held.bin"), content);
    QCOMPARE(m_bob->events, QStringList());
    // The transfer is over but its removal is one of the held events, so the window still counts
    // as live.
    QCOMPARE(m_bob->live, 1);
    // The held events are delivered during this call, so the checks below need no wait.
    m_bob->router.ReleaseEvents();
    const QString target = m_bob->saveDir + QStringLiteral("/held.bin");
    // They come in their original order, the start before the end, as if nothing had been held.
    QCOMPARE(m_bob->events, (QStringList{QStringLiteral("start GET ") + target, QStringLiteral("done ") + target}));
    QCOMPARE(m_bob->progressTotal, content.size());
    QCOMPARE(m_bob->live, 0);
    QCOMPARE(readFile(target), content);
}

void TestDcc::resumesFromThePartialFile_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("intoPart");
    QTest::newRow("into name.part") << false << true;
    QTest::newRow("into a shorter file of the name") << false << false;
    QTest::newRow("passive sender") << true << true;
}

// Bob already has the first part of the file and asks Alice to go on from there. The rows differ
// in where that part lies and in which side opens the port.
void TestDcc::resumesFromThePartialFile()
{
    QFETCH(bool, passive);
    QFETCH(bool, intoPart);
    const QByteArray content = randomBytes(3 * 1024 * 1024 + 5);
    // 1048579 bytes, an odd position on purpose: it falls on no block boundary, so rounding would
    // spoil the content.
    const qint64 had = 1024 * 1024 + 3;
    QDir().mkpath(m_bob->saveDir);
    const QString partial = m_bob->saveDir + (intoPart ? QStringLiteral("/tape.bin.part") : QStringLiteral("/tape.bin"));
    writeFile(partial, content.left(had));
    // Tells Bob's side to ask for the rest of this file when the offer comes, and not to accept it
    // from the start.
    m_bob->resumePath = partial;
    m_bob->resumeFrom = had;
    m_alice->engine.setPassive(passive);
    sendAndWait(QStringLiteral("tape.bin"), content);

    // Bob asked to resume at what he had, Alice accepted at that position.
    const QStringList resumes = m_bob->offersSent.filter(QStringLiteral("DCC RESUME tape.bin "));
    QCOMPARE(resumes.size(), 1);
    QVERIFY2(resumes[0].contains(QStringLiteral(" %1").arg(had)), qPrintable(resumes[0]));
    // One acceptance: the position is agreed between the two before the data flows.
    QCOMPARE(m_alice->offersSent.filter(QStringLiteral("DCC ACCEPT tape.bin ")).size(), 1);
    const QString target = m_bob->saveDir + QStringLiteral("/tape.bin");
    QCOMPARE(m_bob->lastDonePath, target);
    // The whole content is compared, so a gap or an overlap at the seam would show.
    QCOMPARE(readFile(target), content);
    QVERIFY(!QFileInfo::exists(m_bob->saveDir + QStringLiteral("/tape.bin.part")));
    // Exactly one file remains, so the part was continued in place, with no numbered copy beside
    // it.
    QCOMPARE(QDir(m_bob->saveDir).entryList(QDir::Files), QStringList{QStringLiteral("tape.bin")});
    // Both bars end at the whole size: the part already there counts.
    QCOMPARE(m_bob->progressTotal, content.size());
    // Alice counts the skipped part too, although she never sent it in this transfer.
    QCOMPARE(m_alice->progressTotal, content.size());
}

void TestDcc::resumeBeyondTheFileIsNotAccepted()
{
    const QString source = m_dir->filePath(QStringLiteral("out/short.txt"));
    writeFile(source, "0123456789");
    m_bob->autoAccept = false;
    m_alice->engine.SendFile(QStringLiteral("bob"), source, 10, 1024, m_alice->newWindow());
    const std::optional<DccOffer> offer = parseDccOffer(m_alice->offersSent.value(0));
    QVERIFY(offer);
    // The file has 10 bytes, so 11 lies past its end.
    QVERIFY(!m_alice->engine.resumeRequested(QStringLiteral("bob"), offer->port, 11, QString()));
    // Nick and port together identify an offer: the right port from another nick is refused, and
    // so is the right nick with another port.
    QVERIFY(!m_alice->engine.resumeRequested(QStringLiteral("mallory"), offer->port, 5, QString()));
    QVERIFY(!m_alice->engine.resumeRequested(QStringLiteral("bob"), offer->port + 1, 5, QString()));
    QCOMPARE(m_alice->offersSent.size(), 1);   // no ACCEPT
    // Nicks are compared without regard to case, and position 5 lies inside the file.
    QVERIFY(m_alice->engine.resumeRequested(QStringLiteral("BOB"), offer->port, 5, QString()));
    QCOMPARE(m_alice->offersSent.size(), 2);
    // The acceptance repeats the port of the offer and the position agreed, by which the other
    // side recognizes its request.
    QVERIFY2(m_alice->offersSent[1].endsWith(QStringLiteral("DCC ACCEPT short.txt %1 5\x01\r\n").arg(offer->port)),
             qPrintable(m_alice->offersSent[1]));
}

void TestDcc::passiveOffersBothWays_data()
{
    QTest::addColumn<bool>("chat");
    QTest::newRow("file") << false;
    QTest::newRow("chat") << true;
}

void TestDcc::passiveOffersBothWays()
{
    QFETCH(bool, chat);
    // From here on Alice does not listen herself, so the connection is made from her to Bob.
    m_alice->engine.setPassive(true);
    const QByteArray content = randomBytes(200000);
    if (chat) {
        QObject *window = m_alice->newWindow();
        m_alice->engine.OfferChat(QStringLiteral("bob"), window);
        QTRY_COMPARE(m_bob->live, 1);
        QTRY_VERIFY(m_bob->windows.size() == 1);
        m_alice->engine.SendChatLine(QStringLiteral("through the reverse door"), m_alice->handleOf(window));
        QTRY_COMPARE(m_bob->lines, QStringList{QStringLiteral("<alice>   through the reverse door")});
    } else {
        sendAndWait(QStringLiteral("reverse.bin"), content);
        QCOMPARE(readFile(m_bob->saveDir + QStringLiteral("/reverse.bin")), content);
    }
    // Alice asked Bob to listen (port 0 and a token); Bob answered with his port and the token.
    const std::optional<DccOffer> asked = parseDccOffer(m_alice->offersSent.value(0));
    QVERIFY(asked);
    // Port 0 cannot be connected to, which marks the offer as a request to listen. The token ties
    // the answer to it.
    QCOMPARE(asked->port, 0);
    QVERIFY(!asked->token.isEmpty());
    const std::optional<DccOffer> answer = parseDccOffer(m_bob->offersSent.value(0));
    QVERIFY(answer);
    QVERIFY(answer->port > 0);
    // The token must come back unchanged, since it is all that links Bob's port to Alice's offer.
    QCOMPARE(answer->token, asked->token);
    QCOMPARE(answer->type, asked->type);
    // Compared before the last check, so the transfer itself is known to have ended without a
    // failure on either side.
    QCOMPARE(m_alice->failures + m_bob->failures, QStringList());
    // An answer with a token nobody asked for is no one's.
    QVERIFY(!m_alice->engine.answerPassive(QStringLiteral("bob"), chat, asked->token + QStringLiteral("9"),
                                           QStringLiteral("127.0.0.1"), answer->port));
}

void TestDcc::offersListenInThePortRange()
{
    // Opened only to learn a free port number, then closed so that the engine can take the port.
    QTcpServer probe;   // a port that is free now
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    const QString source = m_dir->filePath(QStringLiteral("out/ranged.txt"));
    writeFile(source, "ranged");
    m_bob->autoAccept = false;
    // A range of a single port, so one waiting offer is enough to use it up.
    m_alice->engine.setPortRange(QStringLiteral("%1-%1").arg(port));
    m_alice->engine.SendFile(QStringLiteral("bob"), source, 6, 1024, m_alice->newWindow());
    const std::optional<DccOffer> offer = parseDccOffer(m_alice->offersSent.value(0));
    QVERIFY(offer);
    QCOMPARE(offer->port, port);
    // The range is used up while that offer waits: the next one says so.
    m_alice->engine.SendFile(QStringLiteral("bob"), source, 6, 1024, m_alice->newWindow());
    // The second offer fails without waiting, and the text names the range and the address it
    // tried.
    QCOMPARE(m_alice->failures, QStringList{QStringLiteral("Cannot open a port for the offer: no free port in %1-%1 on "
                                                           "127.0.0.1").arg(port)});
    // The first number is larger than the last. It is reported as a mistake in the setting and not
    // as a lack of free ports.
    m_alice->engine.setPortRange(QStringLiteral("6000-5000"));
    m_alice->engine.OfferChat(QStringLiteral("bob"), m_alice->newWindow());
    QCOMPARE(m_alice->failures.value(1), QStringLiteral("Cannot open a port for the offer: \"6000-5000\" is not a port "
                                                        "or a range of ports such as 5000-5010"));
    // An empty answer means that the text is accepted. No range at all is fine, and so is a single
    // port, but port 0 is not.
    QCOMPARE(DccEngine::refusalOfPortRange(QString()), QString());
    QCOMPARE(DccEngine::refusalOfPortRange(QStringLiteral("5000")), QString());
    QVERIFY(!DccEngine::refusalOfPortRange(QStringLiteral("0-10")).isEmpty());
}

void TestDcc::listenAddressFollowsTheOfferAddress_data()
{
    QTest::addColumn<QString>("offerAddress");
    QTest::addColumn<QString>("connection");   // the IRC connection's local address, "" before there is one
    QTest::addColumn<QString>("listensOn");
    const QString lan = QStringLiteral("192.168.7.20");
    QTest::newRow("no offer address") << QString() << lan << lan;
    // Neither an offer address nor a connection gives a hint, so it listens on all addresses.
    QTest::newRow("no offer address, not connected") << QString() << QString() << QStringLiteral("0.0.0.0");
    QTest::newRow("one of our addresses") << lan << QStringLiteral("10.1.1.1") << lan;
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << lan << QStringLiteral("127.0.0.1");
    // Not in the list of own addresses, yet still loopback, so it can be listened on as it stands.
    QTest::newRow("another loopback address") << QStringLiteral("127.0.0.2") << lan << QStringLiteral("127.0.0.2");
    // The address belongs to another machine and cannot be bound here. The forwarded connection
    // may arrive on any interface, hence 0.0.0.0.
    QTest::newRow("a router's public address") << QStringLiteral("192.0.2.7") << lan << QStringLiteral("0.0.0.0");
    QTest::newRow("not an address") << QStringLiteral("router") << lan << lan;
    QTest::newRow("0.0.0.0") << QStringLiteral("0.0.0.0") << lan << lan;
}

void TestDcc::listenAddressFollowsTheOfferAddress()
{
    QFETCH(QString, offerAddress);
    QFETCH(QString, connection);
    QFETCH(QString, listensOn);
    // The own addresses are passed in, so the result does not depend on the machine the test runs
    // on.
    const QList<QHostAddress> own{QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("192.168.7.20"))};
    // 0 stands for "not connected yet".
    const quint32 local = connection.isEmpty() ? 0 : QHostAddress(connection).toIPv4Address();
    QCOMPARE(DccEngine::listenAddress(offerAddress, local, own).toString(), listensOn);
}

// Checks with real sockets what listenAddressFollowsTheOfferAddress() checks as a calculation.
void TestDcc::offerAddressIsNamedAndReachable_data()
{
    QTest::addColumn<QString>("offerAddress");
    QTest::addColumn<QString>("peerConnectsTo");
    QTest::newRow("another loopback address") << QStringLiteral("127.0.0.2") << QStringLiteral("127.0.0.2");
    // Forwarded by a router: the peer's connection arrives on one of our own addresses.
    QTest::newRow("a router's public address") << QStringLiteral("192.0.2.7") << QStringLiteral("127.0.0.1");
}

void TestDcc::offerAddressIsNamedAndReachable()
{
    QFETCH(QString, offerAddress);
    QFETCH(QString, peerConnectsTo);
    m_alice->engine.setOfferAddressText(offerAddress);
    m_bob->autoAccept = false;
    m_alice->engine.OfferChat(QStringLiteral("bob"), m_alice->newWindow());
    const std::optional<DccOffer> offer = parseDccOffer(m_alice->offersSent.value(0));
    QVERIFY(offer);
    // The offer names the address as it was set, even when the engine listens on another one.
    QCOMPARE(offer->address, offerAddress);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(peerConnectsTo), quint16(offer->port));
    QVERIFY2(peer.waitForConnected(3000), qPrintable(peer.errorString()));
}

void TestDcc::progressHasEveryByteBeforeAHangUp_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("receiveLimit");   // bytes per second; 0: none
    // At full speed the data comes faster than reports are made. Under the limit the hang-up can
    // come while data is still waiting to be taken in.
    QTest::newRow("at full speed") << qint64(20000000) << qint64(0);
    QTest::newRow("under a receive limit") << qint64(3000000) << qint64(2000000);
}

// A sender that writes a burst at once and hangs up: the progress has every byte on disk by the
// time the failure is told, though the last report falls inside the interval between reports.
void TestDcc::progressHasEveryByteBeforeAHangUp()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, receiveLimit);
    if (receiveLimit > 0)
        m_bob->engine.setReceiveLimitRate(receiveLimit);
    QTcpServer sender;
    QVERIFY(sender.listen(QHostAddress::LocalHost));
    connect(&sender, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *peer = sender.nextPendingConnection();
        // Once all has left, only the sending half closes: a full close with the receiver's
        // acknowledgements unread would reset the connection and lose bytes still in flight.
        connect(peer, &QTcpSocket::bytesWritten, peer, [peer] {
            // The signal comes for each part written, so the sending half is closed only when
            // nothing is left in the socket's buffer.
            if (peer->bytesToWrite() == 0)
                ::shutdown(int(peer->socketDescriptor()), SHUT_WR);
        });
        peer->write(randomBytes(sent));
    });
    // Stays at -1 if the failure is never signalled, which no real count can equal.
    qint64 progressAtFailure = -1;
    QObject watch;   // ends the watch with this test
    // Takes the total at the moment of the failure. Reading it after the wait would also count a
    // report that came too late.
    connect(&m_bob->engine, &DccEngine::onDCCFailed, &watch, [&] { progressAtFailure = m_bob->progressTotal; });
    // Offers twice what will be sent, so the hang-up always comes too early and has to end in a
    // failure.
    m_bob->engine.AcceptFile(QStringLiteral("alice"), m_bob->saveDir + QStringLiteral("/cut.bin"), 2 * sent,
                             QStringLiteral("127.0.0.1"), sender.serverPort(), 1024, m_bob->newWindow());
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->failures.size(), 1, 10000);
    QVERIFY2(m_bob->failures[0].startsWith(QStringLiteral("Peer closed early at %1 of ").arg(sent)), qPrintable(m_bob->failures[0]));
    QCOMPARE(QFileInfo(m_bob->saveDir + QStringLiteral("/cut.bin.part")).size(), sent);
    // All bytes on disk were reported before the failure, not just up to the last regular report.
    QCOMPARE(progressAtFailure, sent);
}

// A sender that writes 20 MB at once and then pauses: the progress reaches every byte on disk
// during the pause, not only the first block.
void TestDcc::progressFollowsABurstDuringThePause()
{
    const qint64 burst = 20000000;
    // Twice the burst, so the transfer stays unfinished and cannot catch up by reporting its end.
    const qint64 size = 2 * burst;
    QTcpServer sender;
    QVERIFY(sender.listen(QHostAddress::LocalHost));
    // The server owns the socket and the lambda only fills this in. It turns null if the socket
    // goes away.
    QPointer<QTcpSocket> peer;
    connect(&sender, &QTcpServer::newConnection, this, [&] {
        peer = sender.nextPendingConnection();
        peer->write(randomBytes(burst));
    });
    m_bob->engine.AcceptFile(QStringLiteral("alice"), m_bob->saveDir + QStringLiteral("/burst.bin"), size,
                             QStringLiteral("127.0.0.1"), sender.serverPort(), 1024, m_bob->newWindow());
    const QString part = m_bob->saveDir + QStringLiteral("/burst.bin.part");
    // First wait until the whole burst is on disk, so that the check below is about the reports
    // alone.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(part).size(), burst, 10000);
    // The sender stays silent from here on; the reports catch up within a few intervals.
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->progressTotal, burst, 2000);
    QCOMPARE(m_bob->failures, QStringList());
    QCOMPARE(m_bob->done, 0);
    QVERIFY(peer);
    // The transfer would wait on for the other half, so the test ends it.
    peer->abort();
}

void TestDcc::bandwidthLimitIsHeld_data()
{
    QTest::addColumn<bool>("sending");   // the limit is the sender's, else the receiver's
    QTest::newRow("send limit") << true;
    QTest::newRow("receive limit") << false;
}

// The time the receiver's disk takes to grow by three seconds' worth, after a second's worth to
// settle: the rate stays within 10% above the limit (and is not far below it), and the event
// loop keeps running.
void TestDcc::bandwidthLimitIsHeld()
{
    QFETCH(bool, sending);
    const qint64 limit = 1000000;
    // Twelve seconds' worth at the limit. The measurement needs about four, so the transfer is
    // still running when it ends.
    const qint64 size = 12 * limit;
    if (sending)
        m_alice->engine.setSendLimitRate(limit);
    else
        m_bob->engine.setReceiveLimitRate(limit);
    const QString source = m_dir->filePath(QStringLiteral("out/limited.bin"));
    writeFile(source, randomBytes(size));
    m_alice->engine.SendFile(QStringLiteral("bob"), source, size, 1024, m_alice->newWindow());
    const QString part = m_bob->saveDir + QStringLiteral("/limited.bin.part");
    // Wait until the first bytes are on disk, so that setting up the connection is not part of the
    // measurement.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 5000);

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    // A timer on the same event loop as the transfer: if the engine blocks the loop, the ticks
    // come late and the gap between two of them grows.
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(20);
    const auto partSize = [&] { return QFileInfo(part).size(); };
    // The first million bytes pass unmeasured, since a burst at the start would distort the rate.
    QVERIFY(QTest::qWaitFor([&] { return partSize() >= limit; }, 10000));
    const qint64 startedAt = clock.elapsed();
    const qint64 startedWith = partSize();
    // A rate held at the limit takes three seconds for this; one far below it runs out of time.
    QVERIFY2(QTest::qWaitFor([&] { return partSize() >= startedWith + 3 * limit; }, 6000),
             qPrintable(QStringLiteral("%1 bytes in 6 s").arg(partSize() - startedWith)));
    const qint64 elapsed = clock.elapsed() - startedAt;
    const qint64 moved = partSize() - startedWith;
    // The time is in milliseconds, hence the factor: 3000000 bytes in 3000 ms make 1000000 bytes
    // per second, exactly the limit.
    const double rate = moved * 1000.0 / double(elapsed);
    QVERIFY2(rate <= 1.1 * limit, qPrintable(QStringLiteral("%1 bytes/s").arg(rate)));
    // The lower bound is wide, because a busy machine may slow the transfer down, whereas nothing
    // but a fault in the limit makes it too fast.
    QVERIFY2(rate >= 0.5 * limit, qPrintable(QStringLiteral("%1 bytes/s").arg(rate)));
    // Ticks are due every 20 ms. A whole second without one would mean that the limit is held by
    // sleeping and not by waiting in the event loop.
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGap)));
    QCOMPARE(m_alice->failures + m_bob->failures, QStringList());
    // Confirms that the transfer was still going on, so the rate was not measured across its end.
    QCOMPARE(m_bob->done, 0);
}

QTEST_GUILESS_MAIN(TestDcc)
#include "tst_dcc.moc"
