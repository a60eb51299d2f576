// The list of transfers behind the File Transfers window: rows that follow real DCC transfers
// over loopback (waiting, moving, completed, failed, cancelled), their speed and time left on a
// clock of the test's own, and the actions.

#include "core/DccOffer.h"
#include "core/TransferList.h"
#include "protocol/DccEngine.h"
#include "protocol/DccTransfer.h"
#include "protocol/SocketRouter.h"
#include "tests/support/DccRouting.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One side of a DCC link: an engine with its router and a list that tracks its transfers.
struct Side
{
    // Both sides work on the loopback address, so an offer made by one can be reached by the
    // other. The clock lambda captures `this` and reads `now` on each call, so a Side must stay
    // where it was built; the tests hold it by unique_ptr and never move it.
    explicit Side(const QString &nick) : nick(nick)
    {
        engine.setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
        RouteDccConnections(engine, router, &list, live);
        QObject::connect(&engine, &DccEngine::onAddDCCConn, &list, &TransferList::track);
        list.setClockForTests([this] { return now; });
    }
    // Each window gets its own hWnd, 100 for the first and 101 for the next, so two transfers of
    // one side never share a handle. The list is the parent and deletes the windows with itself.
    QObject *newWindow()
    {
        auto *window = new QObject(&list);
        window->setProperty("hWnd", nextHandle++);
        return window;
    }

    // Members are destroyed in reverse order, so the list and its windows go before the router and
    // the engine.
    QString nick;
    DccEngine engine;
    SocketRouter router;
    TransferList list;
    // Milliseconds. It moves only when a test assigns it, which keeps speeds and times left exact
    // however long the sockets really take.
    qint64 now = 0;
    // Handed to RouteDccConnections; tests wait on it to learn how many transfers still exist,
    // apart from the rows that describe them.
    int live = 0;
    quint32 nextHandle = 100;
};

// Sets the length with resize() instead of writing data, so large sizes cost little. Returns an
// empty path if the file can't be opened or sized.
QString writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return path;
}

// Reads the display text. A cell without a value also gives an empty string, so comparing with
// QString() means "shows nothing".
QString cell(const TransferList &list, int row, int column)
{
    return list.data(list.index(row, column)).toString();
}

} // namespace

class TestTransferList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. The locale is fixed because texts such as "300.0 kB" depend on its
    // decimal point. Only Alice's outgoing lines are caught, since only she makes offers.
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_dir = std::make_unique<QTemporaryDir>();
        m_alice = std::make_unique<Side>(QStringLiteral("alice"));
        m_bob = std::make_unique<Side>(QStringLiteral("bob"));
        m_alice->engine.setLineSender([this](const QString &line) { m_offers << line; });
    }
    // The sides go first, so no engine still works on files when the temporary directory is
    // removed. The offers are cleared because one test object serves all the test functions.
    void cleanup()
    {
        m_alice.reset();
        m_bob.reset();
        m_dir.reset();
        m_offers.clear();
        QLocale::setDefault(QLocale::system());
    }

    // A send waits for the peer, then moves, then completes; both sides list it.
    void sendFromWaitingToCompleted()
    {
        const QString source = writeFile(m_dir->filePath(QStringLiteral("notes.txt")), 300000);
        m_alice->engine.SendFile(QStringLiteral("bob"), source, 300000, 1024, m_alice->newWindow());
        TransferList &sent = m_alice->list;
        // Compared without waiting: the row has to be there as soon as SendFile returns.
        QCOMPARE(sent.rowCount(), 1);
        QCOMPARE(cell(sent, 0, TransferList::DirectionColumn), QStringLiteral("Send"));
        QCOMPARE(cell(sent, 0, TransferList::PeerColumn), QStringLiteral("bob"));
        QCOMPARE(cell(sent, 0, TransferList::FileColumn), QStringLiteral("notes.txt"));
        QCOMPARE(cell(sent, 0, TransferList::SizeColumn), QStringLiteral("300.0 kB"));
        QCOMPARE(cell(sent, 0, TransferList::ProgressColumn), QStringLiteral("0%"));
        QCOMPARE(sent.at(0)->state, TransferList::State::Waiting);
        // The time the offer has left counts down in its own column, where a narrow window keeps it.
        QCOMPARE(cell(sent, 0, TransferList::StateColumn), QStringLiteral("Waiting for bob to accept"));
        QCOMPARE(cell(sent, 0, TransferList::TimeLeftColumn), QStringLiteral("2:00"));
        // 30 of the 120 seconds are gone, which leaves 90, shown as 1:30. No tick() is needed, as
        // the cell follows the clock when it is read.
        m_alice->now = 30000;
        QCOMPARE(cell(sent, 0, TransferList::TimeLeftColumn), QStringLiteral("1:30"));
        QVERIFY(sent.canCancel(0));
        QVERIFY(!sent.canOpen(0));

        acceptAtBob();
        // QTRY_COMPARE runs the event loop, which lets both engines, on this one thread, exchange
        // the file.
        QTRY_COMPARE(sent.at(0)->state, TransferList::State::Completed);
        // Bob's row count is checked before at(0) is read; until there is a row, Waiting stands in
        // and the macro keeps trying.
        QTRY_COMPARE(m_bob->list.rowCount() == 1 ? m_bob->list.at(0)->state : TransferList::State::Waiting,
                     TransferList::State::Completed);
        QCOMPARE(cell(sent, 0, TransferList::ProgressColumn), QStringLiteral("100%"));
        QVERIFY(!sent.canCancel(0));
        QVERIFY(!sent.canResume(0));   // nothing left to send

        TransferList &received = m_bob->list;
        QCOMPARE(cell(received, 0, TransferList::DirectionColumn), QStringLiteral("Receive"));
        QCOMPARE(cell(received, 0, TransferList::PeerColumn), QStringLiteral("alice"));
        QCOMPARE(cell(received, 0, TransferList::FileColumn), QStringLiteral("notes.txt"));
        QVERIFY(received.canOpen(0));
        QCOMPARE(received.fileToOpen(0), m_dir->filePath(QStringLiteral("in/notes.txt")));
        QCOMPARE(received.folderToOpen(0), m_dir->filePath(QStringLiteral("in")));

        // The rows outlive the transfers until they are cleared.
        QTRY_COMPARE(m_alice->live + m_bob->live, 0);
        QCOMPARE(sent.rowCount(), 1);
        sent.clearFinished();
        QCOMPARE(sent.rowCount(), 0);
    }

    // Cancelled while waiting: no peer was reached, and the send can be offered again.
    void cancelledSendCanBeResumed()
    {
        const QString source = writeFile(m_dir->filePath(QStringLiteral("movie.mkv")), 5000);
        QStringList resent;
        // The resender only records the request and sends nothing, so resuming adds no row. The
        // row count after clearing relies on that.
        m_alice->list.setResender([&](const QString &nick, const QString &path) { resent << nick + ' ' + path; });
        m_alice->engine.SendFile(QStringLiteral("bob"), source, 5000, 1024, m_alice->newWindow());
        // A second send of the same file to the same nick, to show that rows are kept apart and
        // that cancelling row 0 leaves row 1 alone.
        m_alice->engine.SendFile(QStringLiteral("bob"), source, 5000, 1024, m_alice->newWindow());
        TransferList &list = m_alice->list;
        QVERIFY(!list.canResume(0));
        list.cancel(0);
        QCOMPARE(list.at(0)->state, TransferList::State::Cancelled);
        QCOMPARE(cell(list, 0, TransferList::StateColumn), QStringLiteral("Cancelled"));
        QCOMPARE(list.at(1)->state, TransferList::State::Waiting);
        QVERIFY(list.canResume(0));
        list.resume(0);
        QCOMPARE(resent, QStringList{QStringLiteral("bob ") + source});
        // Clearing keeps what is still under way.
        list.clearFinished();
        // The cancelled row is gone, so the waiting one has moved up from index 1 to index 0.
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.at(0)->state, TransferList::State::Waiting);
        QTRY_COMPARE(m_alice->live, 1);
    }

    // Speed over the last seconds, the time left from it, "Stalled" without new bytes, the
    // average at the end, and a failure's reason.
    void speedTimeLeftAndFailure()
    {
        const qint64 MB = 1000000;
        // A bare server plays the sender, so the test decides how many bytes arrive and when.
        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost));
        QPointer<QTcpSocket> peer;
        connect(&sender, &QTcpServer::newConnection, this, [&] {
            peer = sender.nextPendingConnection();
            peer->write(QByteArray(MB, 'a'));
        });
        m_bob->engine.AcceptFile(QStringLiteral("alice"), m_dir->filePath(QStringLiteral("in/data.bin")), 4 * MB,
                                 QStringLiteral("127.0.0.1"), sender.serverPort(), 1024, m_bob->newWindow());
        TransferList &list = m_bob->list;
        QTRY_COMPARE(list.at(0)->state, TransferList::State::Moving);
        // All of the first million bytes must be on disk before the clock moves, or the speed
        // would be worked out from fewer. Data collects in a ".part" file.
        QTRY_COMPARE(QFileInfo(m_dir->filePath(QStringLiteral("in/data.bin.part"))).size(), MB);
        // 1000000 bytes in 1000 ms make 1.0 MB/s; the 3000000 still to come then need 3 seconds,
        // and a quarter of the file is 25%.
        m_bob->now = 1000;
        list.tick();
        QCOMPARE(cell(list, 0, TransferList::ProgressColumn), QStringLiteral("25%"));
        QCOMPARE(cell(list, 0, TransferList::SpeedColumn), QStringLiteral("1.0 MB/s"));
        QCOMPARE(cell(list, 0, TransferList::TimeLeftColumn), QStringLiteral("0:03"));
        QCOMPARE(cell(list, 0, TransferList::StateColumn), QStringLiteral("Receiving"));
        // The last bytes were noticed by the tick at 1000, so exactly StalledAfterMs without
        // progress is already a stall.
        m_bob->now = 1000 + TransferList::StalledAfterMs;
        list.tick();
        QCOMPARE(cell(list, 0, TransferList::SpeedColumn), QString());
        QCOMPARE(cell(list, 0, TransferList::TimeLeftColumn), QString());
        QCOMPARE(cell(list, 0, TransferList::StateColumn), QStringLiteral("Stalled"));

        m_bob->now = 5000;
        peer->write(QByteArray(MB, 'b'));
        // Wait for the second million before aborting, because abort() drops the connection at
        // once and the failure text names the exact byte count.
        QTRY_COMPARE(QFileInfo(m_dir->filePath(QStringLiteral("in/data.bin.part"))).size(), 2 * MB);
        peer->abort();
        QTRY_COMPARE(list.at(0)->state, TransferList::State::Failed);
        QCOMPARE(cell(list, 0, TransferList::ProgressColumn), QStringLiteral("50%"));
        QVERIFY2(cell(list, 0, TransferList::StateColumn).startsWith(QStringLiteral("Failed: Peer closed early at 2000000 "
                                                                                    "of 4000000 bytes")),
                 qPrintable(cell(list, 0, TransferList::StateColumn)));
        // The average covers the whole run: 2000000 bytes over the 5 seconds from 0 to 5000, or
        // 400000 per second.
        QCOMPARE(list.at(0)->averageBytesPerSecond(), 2.0 * MB / 5);
        QVERIFY(!list.canResume(0));   // a receive waits for the sender's new offer
        QVERIFY(!list.canOpen(0));
    }

private:
    // Bob takes Alice's last offer into his "in" folder.
    void acceptAtBob()
    {
        // The literal is split after \x01 because the D and C that follow are hex digits and would
        // be read as part of the escape.
        const QString marker = QStringLiteral(":\x01" "DCC ");
        // value() gives an empty string when there is no offer yet, where an index of -1 would
        // assert.
        const QString line = m_offers.value(m_offers.size() - 1).trimmed();
        const std::optional<DccOffer> offer = DccOffer::parse(QStringLiteral("alice"), line.mid(line.indexOf(marker) + marker.size()));
        // On failure this returns from the helper only; the calling test goes on to its own
        // checks.
        QVERIFY(offer);
        DccFileOffer file;
        file.nick = QStringLiteral("alice");
        file.fileName = offer->fileName;
        file.address = offer->address;
        file.port = offer->port;
        file.size = offer->size;
        m_bob->engine.receiveFile(file, m_dir->filePath(QStringLiteral("in/") + offer->fileName), -1, 1024,
                                  m_bob->newWindow());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Side> m_alice;
    std::unique_ptr<Side> m_bob;
    // Lines Alice's engine sent, newest last.
    QStringList m_offers;
};

// Sockets need an event loop but the list is read through data(), so no GUI application is
// created.
QTEST_GUILESS_MAIN(TestTransferList)
#include "tst_transfer_list.moc"
