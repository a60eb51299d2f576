// The session's two-level outgoing queue against a real ngircd: what the user sends overtakes
// automatic requests; automatic requests are merged by key, can be cancelled and are bounded.
// The server's replies come in the order our lines reached it.
#include "protocol/IrcEngine.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"

#include <QTest>

#include <memory>

namespace {

// One client connection with all it needs: the router, the engine under test and the log of its
// events. The tests queue lines on the engine, call drain() and then read the log.
struct QueueSession {
    explicit QueueSession(const NgircdServer &server)
    {
        // Counts over all sessions, giving nicks q1, q2 and so on, so a new session cannot clash
        // with an earlier nick the server has yet to release.
        static int sessions = 0;
        engine.setHWnd(1);
        router.Register(&engine, SocketRouter::SocketMessage);
        engine.setServerName(server.host());
        engine.setServerPort(server.port());
        engine.setNickName(QStringLiteral("q%1").arg(++sessions));
        engine.setFloodControl(50, 50);
    }
    // Queues a final automatic PING and waits for its answer: every line queued before it left.
    bool drain()
    {
        // Each marker is new, so an earlier PING's answer is not taken for this one.
        static int markers = 0;
        const QString marker = QStringLiteral("drained%1").arg(++markers);
        // Any result but Added would mean the marker is not waiting as a line of its own at the
        // end of the queue.
        if (engine.queueAutomatic(QStringLiteral("PING :") + marker) != IrcEngine::Queued::Added)
            return false;
        // The server answers in order, so once the marker is logged, the replies to earlier lines
        // are too. Gives false after ten seconds without it.
        return QTest::qWaitFor([&] { return log.events.filter(marker).size() == 1; }, 10000);
    }
    // Position of the first event that starts with the prefix, or -1; comparing positions shows in
    // which order lines reached the server.
    int indexOf(const QString &prefix) const
    {
        for (int i = 0; i < log.events.size(); ++i) {
            if (log.events.at(i).startsWith(prefix))
                return i;
        }
        return -1;
    }

    // The order of these members matters: the log takes a pointer to the engine, so the engine
    // comes first, and destruction runs backwards, so the router outlives both.
    SocketRouter router;
    IrcEngine engine;
    IrcEventLog log{&engine};
};

} // namespace

// Runs all tests against one server, started once, while init() and cleanup() give each test
// function and each data row a connection of its own. No queue, nick or logged event carries over
// from one to the next.
class TestIrcSendQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
        m_server = std::make_unique<NgircdServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void init()
    {
        m_session = std::make_unique<QueueSession>(*m_server);
        m_session->engine.Connect();
        // The end of the MOTD means registration is complete, so the server will take the commands
        // that follow.
        QVERIFY(!m_session->log.waitFor(QStringLiteral("onEndMOTD")).isEmpty());
    }
    void cleanup() { m_session.reset(); }

    void userLinesOvertakeAutomaticRequests()
    {
        IrcEngine &engine = m_session->engine;
        engine.setFloodControl(1, 100);
        for (const char *channel : {"#qa", "#qb", "#qc"})
            QCOMPARE(engine.queueAutomatic(QStringLiteral("WHO ") + QLatin1String(channel)), IrcEngine::Queued::Added);
        // Unlike queueAutomatic(), SendData() takes several lines at once. Each PRIVMSG goes to a
        // nick that does not exist, so a 401 naming that nick marks when the line arrived.
        engine.SendData(QStringLiteral("PRIVMSG nobodyone :x\r\nPRIVMSG nobodytwo :y\r\n"));
        QVERIFY(m_session->drain());
        // Listed in the order expected: both user lines, queued last, before the three WHO
        // requests, which keep their own order.
        const QList<int> order = {m_session->indexOf(QStringLiteral("onError|401|nobodyone")),
                                  m_session->indexOf(QStringLiteral("onError|401|nobodytwo")),
                                  m_session->indexOf(QStringLiteral("onServerMessage|#qa ")),
                                  m_session->indexOf(QStringLiteral("onServerMessage|#qb ")),
                                  m_session->indexOf(QStringLiteral("onServerMessage|#qc "))};
        // Checked before the sorting: a missing first reply gives -1, and a list that starts with
        // -1 could still be sorted.
        QVERIFY2(!order.contains(-1), qPrintable(m_session->log.events.join('\n')));
        QVERIFY2(std::is_sorted(order.cbegin(), order.cend()), qPrintable(m_session->log.events.join('\n')));
    }

    void automaticRequestsAreMergedByKey_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("reply");   // the answer to one request that left
        // How many requests are left after merging. In the first row three spellings of #m1 become
        // one request and #m2 stays another, so 2.
        QTest::addColumn<int>("replies");
        // The session is on #m1 and #m2, so each NAMES that leaves brings a names list.
        QTest::newRow("names per channel, any case") << QStringList{"NAMES #m1", "NAMES #M1\r\n", "NAMES :#m1", "NAMES #m2"}
                                                     << "^onBeginNickList\\|#m[12]\\|" << 2;
        // ISON has one key whatever nicks it names, so the later poll replaces the earlier.
        QTest::newRow("notify polls: the newest") << QStringList{"ISON a b", "ISON c"} << "^onNotifyNicks\\|" << 1;
        // The mask is part of the key and its case is ignored: WA merges with wa, wb stays apart.
        QTest::newRow("who per mask") << QStringList{"WHO wa", "WHO wb", "WHO WA"} << "^onServerMessage\\|w[ab] End of WHO"
                                      << 2;
    }

    void automaticRequestsAreMergedByKey()
    {
        QFETCH(QStringList, requests);
        QFETCH(QString, reply);
        QFETCH(int, replies);
        m_session->engine.SendData(QStringLiteral("JOIN #m1,#m2"));
        QVERIFY(m_session->drain());
        // The joins bring names lists of their own; they are cleared so that only the answers to
        // the queued requests are counted.
        m_session->log.events.clear();
        // The event loop does not run between these calls, so earlier requests are still waiting
        // when later ones arrive to be merged.
        for (const QString &request : requests)
            m_session->engine.queueAutomatic(request);
        QVERIFY(m_session->drain());
        // Case is ignored because the reply may carry either spelling of the name, depending on
        // which request was sent.
        QCOMPARE(m_session->log.events.filter(QRegularExpression(reply, QRegularExpression::CaseInsensitiveOption)).size(),
                 replies);
    }

    void newestNickRetryWins()
    {
        IrcEngine &engine = m_session->engine;
        // Read before the change, since both the old and the new nick are needed in the event text
        // below.
        const QString own = engine.nickName();
        engine.queueAutomatic(QStringLiteral("NICK :first") + own);
        QCOMPARE(engine.queueAutomatic(QStringLiteral("NICK :second") + own), IrcEngine::Queued::Merged);
        QVERIFY(m_session->drain());
        QVERIFY(m_session->log.contains(QStringLiteral("onNickChanged|%1|second%1").arg(own)));
        QVERIFY(!m_session->log.contains(QStringLiteral("onNickChanged|%1|first").arg(own)));
    }

    void cancelledRequestNeverLeaves()
    {
        IrcEngine &engine = m_session->engine;
        engine.queueAutomatic(QStringLiteral("NAMES #gone"));
        // Found by key, so the different case does not matter. The second call returns false
        // because nothing is waiting any more.
        QVERIFY(engine.cancelAutomatic(QStringLiteral("NAMES #GONE")));
        QVERIFY(!engine.cancelAutomatic(QStringLiteral("NAMES #gone")));
        QVERIFY(m_session->drain());
        QVERIFY(!m_session->log.contains(QStringLiteral("onServerMessage|#gone")));
    }

    void oneLineOnly()
    {
        IrcEngine &engine = m_session->engine;
        // A line break inside the request drops all of it, rather than sending the part before the
        // break. One at the end is accepted, as the "NAMES #M1" row above shows.
        QCOMPARE(engine.queueAutomatic(QStringLiteral("NAMES #x\r\nQUIT :smuggled")), IrcEngine::Queued::Dropped);
        QCOMPARE(engine.queueAutomatic(QStringLiteral("\r\n")), IrcEngine::Queued::Dropped);
        QVERIFY(m_session->drain());
        // Had the QUIT gone out, the server would have closed the connection.
        QVERIFY(engine.isConnected());
    }

    // Past the bound requests are dropped, and the first drop says so once until the queue drains.
    void automaticRequestsAreBounded()
    {
        IrcEngine &engine = m_session->engine;
        // At this pace the PING below uses up what may be sent at once, so the requests stay in
        // the queue while they are counted.
        engine.setFloodControl(1, 60000);
        engine.SendData(QStringLiteral("PING :spend-the-token\r\n"));
        QList<IrcEngine::Queued> results;
        // Twenty more than fit: the first MaxAutomaticRequests are added, the next one reports
        // DroppedFirst, and the other 19 must not report it again.
        for (int i = 0; i < IrcEngine::MaxAutomaticRequests + 20; ++i)
            results.append(engine.queueAutomatic(QStringLiteral("NAMES #bound%1").arg(i)));
        QCOMPARE(results.count(IrcEngine::Queued::Added), IrcEngine::MaxAutomaticRequests);
        QCOMPARE(results.count(IrcEngine::Queued::DroppedFirst), 1);
        QCOMPARE(results.indexOf(IrcEngine::Queued::DroppedFirst), IrcEngine::MaxAutomaticRequests);
        QCOMPARE(engine.automaticWaiting(), IrcEngine::MaxAutomaticRequests);

        // The fast pace lets the queue empty, which is what allows the next overflow to be
        // reported as a first drop again.
        engine.setFloodControl(100, 1);
        QVERIFY(QTest::qWaitFor([&] { return engine.automaticWaiting() == 0; }, 10000));
        // Fills the queue to its bound once more; each mask is different, so none of the requests
        // merge.
        for (int i = 0; i < IrcEngine::MaxAutomaticRequests; ++i)
            engine.queueAutomatic(QStringLiteral("WHO again%1").arg(i));
        QCOMPARE(engine.queueAutomatic(QStringLiteral("WHO one-more")), IrcEngine::Queued::DroppedFirst);
    }

private:
    std::unique_ptr<NgircdServer> m_server;
    std::unique_ptr<QueueSession> m_session;
};

QTEST_MAIN(TestIrcSendQueue)
#include "tst_ircsendqueue.moc"
