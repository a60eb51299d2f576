// Files past 4 GiB between two DCC engines over loopback: the acknowledgements are 4 bytes
// (the count modulo 2^32) on the wire, and a resume starts in the middle of such a file.
// The source is sparse; the received file is written in full, so the test needs that much
// free space in the temporary folder.

#include "tests/protocol/DccTestSide.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr qint64 GiB = qint64(1) << 30;
constexpr qint64 FileSize = 5 * GiB;
constexpr qint64 MarkerSize = 64 * 1024;

// Places in the file that hold data rather than holes: its start, across 4 GiB, its end.
const qint64 MarkerOffsets[] = {0, 4 * GiB - MarkerSize / 2, FileSize - MarkerSize};

QByteArray marker(qint64 offset)
{
    QByteArray bytes(MarkerSize, Qt::Uninitialized);
    QRandomGenerator generator(quint32(offset >> 12));
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

// A sparse file of `size` bytes with the markers that lie inside it.
bool writeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    for (qint64 offset : MarkerOffsets) {
        if (offset + MarkerSize <= size && (!file.seek(offset) || file.write(marker(offset)) != MarkerSize))
            return false;
    }
    return true;
}
} // namespace

class TestDccLarge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transferPastFourGiB_data();
    void transferPastFourGiB();
};

void TestDccLarge::transferPastFourGiB_data()
{
    QTest::addColumn<qint64>("resumeFrom");   // -1: the whole file
    QTest::newRow("whole file") << qint64(-1);
    QTest::newRow("resumed from the middle") << FileSize / 2 + 12345;
}

void TestDccLarge::transferPastFourGiB()
{
    QFETCH(qint64, resumeFrom);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 needed = FileSize - std::max<qint64>(resumeFrom, 0) + GiB;
    const qint64 available = QStorageInfo(dir.path()).bytesAvailable();
    if (available < needed)
        QSKIP(qPrintable(QStringLiteral("%1 needs %2 bytes free for the received file, it has %3")
                             .arg(dir.path()).arg(needed).arg(available)));
    const QString source = dir.filePath(QStringLiteral("disk.img"));
    QVERIFY(writeSparse(source, FileSize));

    DccTestSide alice(QStringLiteral("alice"), dir.filePath(QStringLiteral("alice-in")));
    DccTestSide bob(QStringLiteral("bob"), dir.filePath(QStringLiteral("bob-in")));
    DccTestSide::link(alice, bob);
    DccTestSide::link(bob, alice);
    const QString target = bob.saveDir + QStringLiteral("/disk.img");
    if (resumeFrom >= 0) {
        QVERIFY(QDir().mkpath(bob.saveDir));
        QVERIFY(writeSparse(target + QStringLiteral(".part"), resumeFrom));
        bob.resumePath = target + QStringLiteral(".part");
        bob.resumeFrom = resumeFrom;
    }
    alice.engine.SendFile(QStringLiteral("bob"), source, FileSize, 1024, alice.newWindow());
    QTRY_VERIFY_WITH_TIMEOUT(alice.done + alice.failures.size() > 0 && bob.done + bob.failures.size() > 0, 280000);
    QCOMPARE(alice.failures, QStringList());
    QCOMPARE(bob.failures, QStringList());
    QCOMPARE(alice.done, 1);
    QCOMPARE(bob.done, 1);
    QCOMPARE(bob.lastDonePath, target);
    QCOMPARE(alice.progressTotal, FileSize);
    if (resumeFrom >= 0)
        QVERIFY(bob.offersSent.filter(QStringLiteral("DCC RESUME disk.img ")).value(0).contains(QString::number(resumeFrom)));

    QFile received(target);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.size(), FileSize);
    for (qint64 offset : MarkerOffsets) {
        QVERIFY(received.seek(offset));
        QVERIFY2(received.read(MarkerSize) == marker(offset), qPrintable(QString::number(offset)));
    }
    QVERIFY(received.seek(FileSize / 2 + 12345 - 4096));   // around the resume point: zeros
    QCOMPARE(received.read(8192), QByteArray(8192, '\0'));
}

QTEST_GUILESS_MAIN(TestDccLarge)
#include "tst_dcc_large.moc"
