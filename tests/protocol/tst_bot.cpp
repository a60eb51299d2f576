/*
 * Tests the bot's password login over real loopback sockets, and its account store and login
 * throttle on their own. BeginLogin() makes the bot send a DCC CHAT offer as a line of text; the
 * test parses it, connects a ChatClient to the offered port and answers the prompts. The bot's
 * signals are flattened into strings in m_events and m_failures, which the tests compare. Sockets
 * and signals need a running event loop, so the tests wait with qWaitFor and the QTRY macros. Each
 * test starts with a new bot and a new accounts file that holds only alice.
 */
#include "protocol/BotAccounts.h"
#include "protocol/BotEngine.h"
#include "protocol/BotLoginThrottle.h"
#include "protocol/SocketRouter.h"
#include "tests/protocol/DccTestSide.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A remote user's chat client: connects to the bot's offer and talks in lines.
class ChatClient
{
public:
    // Blocks without running the event loop. That is enough even for a bot in the same thread,
    // because the system completes the handshake for a listening socket.
    bool connectTo(const DccOffer &offer)
    {
        socket.connectToHost(offer.address, quint16(offer.port));
        return socket.waitForConnected(5000);
    }
    QString nextLine(int timeoutMs = 5000)
    {
        // A disconnect ends the wait too, so a closed connection does not cost the whole time-out.
        // Lines received before the close can still be read, hence the second look at
        // canReadLine() rather than at the state.
        QTest::qWaitFor([this] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; },
                        timeoutMs);
        if (!socket.canReadLine())
            return QStringLiteral("<none>");
        // Removes CR LF only as a pair: a line ended by a bare LF keeps it and fails the
        // comparison.
        return QString::fromUtf8(socket.readLine()).remove(QStringLiteral("\r\n"));
    }
    // Only queues the bytes; they leave when a later wait runs the event loop.
    void say(const QByteArray &line) { socket.write(line + "\r\n"); }
    // A socket that never connected is unconnected as well, so check connectTo() first or this
    // proves nothing.
    bool closedByBot(int timeoutMs = 5000)
    {
        QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
        return socket.state() == QAbstractSocket::UnconnectedState;
    }
    QTcpSocket socket;
};
} // namespace

class TestBot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void accountsStoreOnlySaltedHashes();
    void accountsManagement();
    void verifyRejects_data();
    void verifyRejects();

    void loginWithRightPassword();
    void wrongPasswordsAreThrottledThenRefused();
    void secondAttemptMaySucceed();
    void noAccountsRefusesEveryLogin();
    void unansweredOfferTimesOut();
    void silentLoginTimesOut();
    void twoUsers();
    void droppedConnectionParts();
    void scriptDisconnectsUser();
    void maxConnectionsHonoured();
    void everyAnswerWaitsOutTheHostsDelay();
    void fiveFailuresLockOutHostAndAccount();
    void throttleDelaysAndLockouts();
    void throttleTableIsNeverClearedAtOnce();

private:
    std::optional<DccOffer> beginLogin(const QString &nick);
    void logIn(ChatClient &client, const QByteArray &account, const QByteArray &password);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
    // Declared before m_bot, so that it is destroyed after the bot registered with it.
    std::unique_ptr<SocketRouter> m_router;
    std::unique_ptr<BotEngine> m_bot;
    // Every line the bot sends, not offers alone; beginLogin() counts them to see whether one went
    // out.
    QStringList m_offers;
    QStringList m_events;
    QStringList m_failures;   // onLoginFailed: account|host|nick|reason
    // QPointers become null when the bot deletes a user object, which scriptDisconnectsUser()
    // checks.
    QList<QPointer<QObject>> m_userObjects;
};

void TestBot::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_ini = m_dir->filePath(QStringLiteral("tarvex2.ini"));
    m_offers.clear();
    m_events.clear();
    m_failures.clear();
    m_userObjects.clear();
    m_router = std::make_unique<SocketRouter>();
    m_bot = std::make_unique<BotEngine>();
    m_bot->setHWnd(9);
    m_router->Register(m_bot.get(), SocketRouter::SocketMessage);
    m_bot->setAccountsFile(m_ini);
    // Milliseconds. Short, so that tests with wrong passwords stay quick;
    // everyAnswerWaitsOutTheHostsDelay() raises it to make the wait measurable.
    m_bot->setFailureDelay(20);
    m_bot->setLineSender([this](const QString &line) { m_offers << line; });
    connect(m_bot.get(), &BotEngine::onLoginFailed, this,
            [this](const QString &account, const QString &host, const QString &nick, const QString &reason) {
                m_failures << QStringLiteral("%1|%2|%3|%4").arg(account, host, nick, reason);
            });
    connect(m_bot.get(), &BotEngine::onUserJoin, this, [this](const QString &user, const QString &host, int count) {
        m_events << QStringLiteral("join %1 %2 %3").arg(user, host).arg(count);
    });
    connect(m_bot.get(), &BotEngine::onUserPart, this, [this](const QString &name, int count) {
        m_events << QStringLiteral("part %1 %2").arg(name).arg(count);
    });
    connect(m_bot.get(), &BotEngine::onUserCommand, this,
            [this](QObject *user, const QString &command, const QString &params) {
                // Keeps the object itself, so that tests can call its methods later, and its name
                // as text for the comparison.
                m_userObjects << user;
                m_events << QStringLiteral("command %1 <%2> <%3>").arg(user->property("User").toString(), command, params);
            });
    // Alice is added through a second object after the bot was given the file, and other tests add
    // or remove accounts the same way: the bot has to notice changes made to the file behind its
    // back. Her level is 5; 2000 iterations keep the hashing fast.
    BotAccounts accounts(m_ini);
    QVERIFY(accounts.setAccount(QStringLiteral("alice"), QStringLiteral("s3cret pass"), 5, 2000));
}

void TestBot::cleanup()
{
    // The bot goes first: it is registered with the router, and its accounts file lies in the
    // directory.
    m_bot.reset();
    m_router.reset();
    m_dir.reset();
}

// Empty when the bot did not send exactly one line, or sent something other than a chat offer for
// this nick. maxConnectionsHonoured() takes that as a refusal.
std::optional<DccOffer> TestBot::beginLogin(const QString &nick)
{
    // Port 0 lets the system choose a free port, so runs do not collide; the offer carries the
    // real one.
    m_bot->setChatPort(0);
    m_bot->setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    m_bot->setChatTimeout(25);
    const qsizetype before = m_offers.size();
    m_bot->BeginLogin(nick);
    // No event loop runs in between, so the offer must be sent before BeginLogin() returns.
    if (m_offers.size() != before + 1)
        return std::nullopt;
    if (!m_offers.last().startsWith(QStringLiteral("PRIVMSG %1 :\x01" "DCC CHAT chat 2130706433 ").arg(nick)))
        return std::nullopt;
    return parseDccOffer(m_offers.last());
}

// Stops once the password is sent and leaves the reply to the caller, since it differs from test
// to test. A failed check returns from this helper only; the calling test runs on.
void TestBot::logIn(ChatClient &client, const QByteArray &account, const QByteArray &password)
{
    const std::optional<DccOffer> offer = beginLogin(QStringLiteral("someone"));
    QVERIFY(offer);
    QVERIFY(client.connectTo(*offer));
    QCOMPARE(client.nextLine(), QStringLiteral("Account name:"));
    client.say(account);
    QCOMPARE(client.nextLine(), QStringLiteral("Password:"));
    client.say(password);
}

void TestBot::accountsStoreOnlySaltedHashes()
{
    BotAccounts accounts(m_ini);
    QVERIFY(accounts.setAccount(QStringLiteral("bob"), QStringLiteral("hunter2"), 1, 2000));
    // Reads the raw file rather than asking BotAccounts, since what matters is what reaches the
    // disk.
    QFile file(m_ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("hunter2"));
    QVERIFY(!content.contains("s3cret"));
    QVERIFY(content.contains("[BOTACCOUNTS]"));
    // Level, iterations, a salt of 16 bytes and a hash of 32 bytes, both in hex. MultilineOption
    // lets ^ and $ match at each line; without it the entry would have to be the whole file.
    const QRegularExpression format(QStringLiteral("^bob=1:2000:[0-9a-f]{32}:[0-9a-f]{64}$"),
                                    QRegularExpression::MultilineOption);
    QVERIFY2(format.match(QString::fromUtf8(content)).hasMatch(), content.constData());
    // The same password twice gives different salts, both verifying.
    const QString first = BotAccounts::hashPassword(QStringLiteral("hunter2"), 1000);
    const QString second = BotAccounts::hashPassword(QStringLiteral("hunter2"), 1000);
    QVERIFY(first != second);
    QVERIFY(BotAccounts::verify(first, QStringLiteral("hunter2")));
    // verify() takes a bare "iterations:salt:hash" as well as the stored form with the level in
    // front.
    QVERIFY(BotAccounts::verify(QStringLiteral("3:") + second, QStringLiteral("hunter2")));
    QVERIFY(!BotAccounts::verify(first, QStringLiteral("hunter3")));
}

void TestBot::accountsManagement()
{
    BotAccounts accounts(m_ini);
    QVERIFY(accounts.setAccount(QStringLiteral("bob"), QStringLiteral("pw"), 1, 1000));
    QCOMPARE(accounts.list(), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
    QCOMPARE(accounts.level(QStringLiteral("alice")), 5);
    QVERIFY(accounts.setLevel(QStringLiteral("bob"), 7));
    // Starts at a value no account can have, so the 7 below must have come from check().
    int level = -1;
    QVERIFY(accounts.check(QStringLiteral("bob"), QStringLiteral("pw"), &level));
    QCOMPARE(level, 7);
    QVERIFY(!accounts.check(QStringLiteral("bob"), QStringLiteral("PW")));
    QVERIFY(!accounts.check(QStringLiteral("nobody"), QStringLiteral("pw")));
    // Setting an existing name replaces its password: the old one fails from here on.
    QVERIFY(accounts.setAccount(QStringLiteral("bob"), QStringLiteral("new"), 2, 1000));
    QVERIFY(!accounts.check(QStringLiteral("bob"), QStringLiteral("pw")));
    QVERIFY(accounts.check(QStringLiteral("bob"), QStringLiteral("new")));
    QVERIFY(accounts.remove(QStringLiteral("bob")));
    QVERIFY(!accounts.contains(QStringLiteral("bob")));
    QCOMPARE(accounts.list(), QStringList{QStringLiteral("alice")});
    // Names that could break the file or a user list are refused.
    QVERIFY(!accounts.setAccount(QStringLiteral("a=b"), QStringLiteral("pw"), 1, 1000));
    QVERIFY(!accounts.setAccount(QStringLiteral("[x]"), QStringLiteral("pw"), 1, 1000));
    QVERIFY(!accounts.setAccount(QString(), QStringLiteral("pw"), 1, 1000));
    // The name is fine here and free again after the removal; it is the negative level that is
    // refused.
    QVERIFY(!accounts.setAccount(QStringLiteral("bob"), QStringLiteral("pw"), -1, 1000));
}

void TestBot::verifyRejects_data()
{
    QTest::addColumn<QString>("stored");
    const QString good = BotAccounts::hashPassword(QStringLiteral("pw"), 1000);
    QString tampered = good;
    // Always changes the last hex digit: a 0 becomes 1, anything else becomes 0. Writing a fixed
    // digit would leave the hash intact whenever it already ended in it.
    tampered[tampered.size() - 1] = tampered.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
    QTest::newRow("empty") << QString();
    QTest::newRow("the password itself") << QStringLiteral("pw");
    QTest::newRow("tampered hash") << tampered;
    // Two hex digits are one byte, so the hash is 31 bytes long instead of 32.
    QTest::newRow("short hash") << good.left(good.size() - 2);
    // section() from field 1 drops the iteration count: "1000:salt:hash" becomes "1:salt:hash".
    QTest::newRow("too few iterations") << QStringLiteral("1:") + good.section(QLatin1Char(':'), 1);
    // Two billion still fits a signed 32-bit integer, so a limit has to refuse it, not a failed
    // conversion. Hashing that many rounds would stall the test.
    QTest::newRow("absurd iterations") << QStringLiteral("2000000000:") + good.section(QLatin1Char(':'), 1);
    // The hash itself is good, so only the level can cause the refusal.
    QTest::newRow("negative level") << QStringLiteral("-1:") + good;
}

void TestBot::verifyRejects()
{
    QFETCH(QString, stored);
    // Uses the password the good hash was made from, so a refusal is due to the stored text alone.
    QVERIFY(!BotAccounts::verify(stored, QStringLiteral("pw")));
}

void TestBot::loginWithRightPassword()
{
    ChatClient client;
    logIn(client, "alice", "s3cret pass");
    QCOMPARE(client.nextLine(), QStringLiteral("Welcome, alice."));
    QTRY_COMPARE(m_events, QStringList{QStringLiteral("join alice 127.0.0.1 1")});

    // The first word is the command. Blanks around the parameters go, those inside stay: "say" and
    // "hello   world".
    client.say("say  hello   world ");
    // An empty line must cause no event: the count of 3 below is the join, "say" and "STATUS".
    client.say("");
    client.say("STATUS");
    QTRY_COMPARE(m_events.size(), 3);
    QCOMPARE(m_events[1], QStringLiteral("command alice <say> <hello   world>"));
    QCOMPARE(m_events[2], QStringLiteral("command alice <STATUS> <>"));
    // value(0) gives null for an empty list, where operator[] would assert.
    QObject *user = m_userObjects.value(0);
    QVERIFY(user);
    QCOMPARE(user->property("Level").toInt(), 5);
    // Called by name through the meta-object, so Send must stay invokable with a QString. The line
    // feed makes two lines of one call.
    QVERIFY(QMetaObject::invokeMethod(user, "Send", Q_ARG(QString, QStringLiteral("first\nsecond"))));
    QCOMPARE(client.nextLine(), QStringLiteral("first"));
    QCOMPARE(client.nextLine(), QStringLiteral("second"));

    // The capital is deliberate input: twoUsers() sends "quit", and both must end the session.
    client.say("Quit");
    QCOMPARE(client.nextLine(), QStringLiteral("Goodbye."));
    QVERIFY(client.closedByBot());
    QTRY_COMPARE(m_events.last(), QStringLiteral("part alice 0"));
    // The password went nowhere but to the check.
    QVERIFY(!m_events.join(QLatin1Char('\n')).contains(QStringLiteral("s3cret")));
}

void TestBot::wrongPasswordsAreThrottledThenRefused()
{
    ChatClient client;
    logIn(client, "alice", "wrong");
    QCOMPARE(client.nextLine(), QStringLiteral("Login incorrect."));
    QCOMPARE(client.nextLine(), QStringLiteral("Account name:"));
    // An unknown account is still asked for a password and gets the same answer as a wrong one, so
    // the replies do not tell which names exist.
    client.say("nosuchaccount");
    QCOMPARE(client.nextLine(), QStringLiteral("Password:"));
    client.say("s3cret pass");
    QCOMPARE(client.nextLine(), QStringLiteral("Login incorrect."));
    QCOMPARE(client.nextLine(), QStringLiteral("Account name:"));
    // Guesses typed ahead wait for the delay like any other.
    client.say("alice");
    // Sent along with the name, before the bot has asked for it; both prompts still come in order.
    // This third failure ends the connection.
    client.say("guess");
    QCOMPARE(client.nextLine(), QStringLiteral("Password:"));
    QCOMPARE(client.nextLine(), QStringLiteral("Login incorrect. Too many failed attempts; goodbye."));
    QVERIFY(client.closedByBot());
    // After the bot closed the connection: an event for it would have come with the close.
    QTest::qWait(50);
    QCOMPARE(m_events, QStringList());
}

void TestBot::secondAttemptMaySucceed()
{
    ChatClient client;
    logIn(client, "ALICE", "s3cret"); // names are case-insensitive, passwords are not
    QCOMPARE(client.nextLine(), QStringLiteral("Login incorrect."));
    QCOMPARE(client.nextLine(), QStringLiteral("Account name:"));
    client.say("ALICE");
    QCOMPARE(client.nextLine(), QStringLiteral("Password:"));
    client.say("s3cret pass");
    // The bot greets with the name as typed, not as stored.
    QCOMPARE(client.nextLine(), QStringLiteral("Welcome, ALICE."));
    QTRY_COMPARE(m_events, QStringList{QStringLiteral("join ALICE 127.0.0.1 1")});
}

void TestBot::noAccountsRefusesEveryLogin()
{
    QVERIFY(BotAccounts(m_ini).remove(QStringLiteral("alice")));
    // The offer still goes out; the refusal comes after connecting, in place of the first prompt.
    const std::optional<DccOffer> offer = beginLogin(QStringLiteral("someone"));
    QVERIFY(offer);
    ChatClient client;
    QVERIFY(client.connectTo(*offer));
    QCOMPARE(client.nextLine(), QStringLiteral("No bot accounts are configured; login refused."));
    QVERIFY(client.closedByBot());
    QCOMPARE(m_events, QStringList());
}

void TestBot::unansweredOfferTimesOut()
{
    // Sets up the offer by hand, because beginLogin() would put the chat time-out back to 25
    // seconds.
    m_bot->setChatPort(0);
    m_bot->setChatTimeout(1);
    m_bot->BeginLogin(QStringLiteral("someone"));
    const std::optional<DccOffer> offer = parseDccOffer(m_offers.value(0));
    QVERIFY(offer);
    // Past the one-second chat time-out; a probe while the offer is open would be taken as the chat.
    QTest::qWait(1500);
    // The offer's port is closed. (Another program may have taken the freed port meanwhile:
    // then the connection succeeds, but the bot never asks for an account.)
    ChatClient late;
    if (late.connectTo(*offer))
        QCOMPARE(late.nextLine(1000), QStringLiteral("<none>"));
    QCOMPARE(m_events, QStringList());
}

void TestBot::silentLoginTimesOut()
{
    m_bot->setLoginTimeout(1);
    const std::optional<DccOffer> offer = beginLogin(QStringLiteral("someone"));
    QVERIFY(offer);
    ChatClient client;
    QVERIFY(client.connectTo(*offer));
    QCOMPARE(client.nextLine(), QStringLiteral("Account name:"));
    // Giving the name does not save the login: without a password it still times out.
    client.say("alice");
    QCOMPARE(client.nextLine(), QStringLiteral("Password:"));
    QCOMPARE(client.nextLine(3000), QStringLiteral("Login timed out."));
    QVERIFY(client.closedByBot());
    QCOMPARE(m_events, QStringList());
}

void TestBot::twoUsers()
{
    QVERIFY(BotAccounts(m_ini).setAccount(QStringLiteral("bob"), QStringLiteral("bobs pw"), 1, 1000));
    // All three must live until the end: destroying one closes its socket and would add a part
    // event.
    ChatClient first, second, third;
    logIn(first, "alice", "s3cret pass");
    QCOMPARE(first.nextLine(), QStringLiteral("Welcome, alice."));
    logIn(second, "bob", "bobs pw");
    QCOMPARE(second.nextLine(), QStringLiteral("Welcome, bob."));
    // The same account twice gets a name of its own, so that user lists keep both apart.
    logIn(third, "alice", "s3cret pass");
    QCOMPARE(third.nextLine(), QStringLiteral("Welcome, alice#2."));
    QTRY_COMPARE(m_events.size(), 3);
    QCOMPARE(m_events, (QStringList{QStringLiteral("join alice 127.0.0.1 1"), QStringLiteral("join bob 127.0.0.1 2"),
                                    QStringLiteral("join alice#2 127.0.0.1 3")}));
    second.say("hello from bob");
    first.say("quit");
    QTRY_COMPARE(m_events.size(), 5);
    // Two connections: their events may come in either order.
    QVERIFY(m_events.contains(QStringLiteral("command bob <hello> <from bob>")));
    // The first alice left, not alice#2, and two of the three users remain.
    QVERIFY(m_events.contains(QStringLiteral("part alice 2")));
}

void TestBot::droppedConnectionParts()
{
    ChatClient client;
    logIn(client, "alice", "s3cret pass");
    QCOMPARE(client.nextLine(), QStringLiteral("Welcome, alice."));
    // Closes at once, without a "quit": the bot has only the lost connection to go by and must
    // still report the part.
    client.socket.abort();
    QTRY_COMPARE(m_events, (QStringList{QStringLiteral("join alice 127.0.0.1 1"), QStringLiteral("part alice 0")}));
}

void TestBot::scriptDisconnectsUser()
{
    // A script that answers a command and ends the session from inside the event.
    connect(m_bot.get(), &BotEngine::onUserCommand, this, [](QObject *user, const QString &command, const QString &) {
        if (command == QLatin1String("bye")) {
            QMetaObject::invokeMethod(user, "Send", Q_ARG(QString, QStringLiteral("see you")));
            QMetaObject::invokeMethod(user, "Disconnect");
        }
    });
    ChatClient client;
    logIn(client, "alice", "s3cret pass");
    QCOMPARE(client.nextLine(), QStringLiteral("Welcome, alice."));
    // Both lines go out in one write, so the second may already be with the bot when the script
    // disconnects. It must cause no event: the count of 3 is join, command and part.
    client.say("bye\r\nignored after the end");
    QCOMPARE(client.nextLine(), QStringLiteral("see you"));
    QVERIFY(client.closedByBot());
    QTRY_COMPARE(m_events.size(), 3);
    QCOMPARE(m_events[1], QStringLiteral("command alice <bye> <>"));
    QCOMPARE(m_events[2], QStringLiteral("part alice 0"));
    QTRY_VERIFY(m_userObjects.value(0).isNull()); // the object goes away after its part
}

void TestBot::maxConnectionsHonoured()
{
    m_bot->setMaxConnections(1);
    // Nobody connects to this offer, so an open offer alone has to use up the one connection
    // allowed.
    QVERIFY(beginLogin(QStringLiteral("one")));
    QVERIFY(!beginLogin(QStringLiteral("two")));
    QCOMPARE(m_offers.size(), 1);
}

// A host that failed once waits out its delay for every answer, the right password's too, and
// on a new connection as well.
void TestBot::everyAnswerWaitsOutTheHostsDelay()
{
    // Long enough to tell apart from the waits below: 300 ms must pass in silence, while 1000 ms
    // are enough for an answer without delay.
    m_bot->setFailureDelay(1500);
    {
        // The block ends the first connection, so the delay met by the second one can only come
        // from what the bot remembers of the host.
        ChatClient first;
        logIn(first, "alice", "wrong");   // no failure yet: answered at once
        QCOMPARE(first.nextLine(1000), QStringLiteral("Login incorrect."));
    }
    QTRY_COMPARE(m_failures.size(), 1);
    ChatClient second;
    logIn(second, "alice", "s3cret pass");
    QCOMPARE(second.nextLine(300), QStringLiteral("<none>"));   // still waiting
    QCOMPARE(second.nextLine(5000), QStringLiteral("Welcome, alice."));
    // Still a single entry: the login that succeeded after the delay adds none.
    QCOMPARE(m_failures, QStringList{QStringLiteral("alice|127.0.0.1|someone|wrong account name or password (1 of 5)")});
}

void TestBot::fiveFailuresLockOutHostAndAccount()
{
    // A clock moved by hand: it stands still during the guesses and is set forward later, so
    // nothing has to wait out 15 minutes.
    qint64 now = 0;
    m_bot->loginThrottle().setClock([&now] { return now; });
    // The first guess opens a new connection through logIn(); later ones answer the prompts that
    // follow a failure on the same connection.
    const auto failAgain = [&](ChatClient &client, bool first) {
        if (first) {
            logIn(client, "alice", "guess");
        } else {
            QCOMPARE(client.nextLine(), QStringLiteral("Account name:"));
            client.say("alice");
            QCOMPARE(client.nextLine(), QStringLiteral("Password:"));
            client.say("guess");
        }
    };
    {
        ChatClient client;   // three guesses, then the connection is closed
        // Guesses 0 and 1 are merely refused, guess 2 also closes the connection: the limit is
        // three per connection, but five per host and account.
        for (int i = 0; i < 3; ++i) {
            failAgain(client, i == 0);
            QCOMPARE(client.nextLine(), i < 2 ? QStringLiteral("Login incorrect.")
                                              : QStringLiteral("Login incorrect. Too many failed attempts; goodbye."));
        }
        QVERIFY(client.closedByBot());
    }
    {
        ChatClient client;   // hanging up does not start afresh
        failAgain(client, true);
        QCOMPARE(client.nextLine(), QStringLiteral("Login incorrect."));
        // The second guess here but the fifth in all (3 + 2), so the lockout message comes before
        // this connection's own limit.
        failAgain(client, false);
        QCOMPARE(client.nextLine(), QStringLiteral("Login incorrect. Too many failed logins; try again in 15 minutes."));
        QVERIFY(client.closedByBot());
    }
    QCOMPARE(m_failures.size(), 5);
    // Index 3 is the fourth failure, the first one of the second connection.
    QVERIFY(m_failures[3].endsWith(QStringLiteral("(4 of 5)")));
    QCOMPARE(m_failures[4], QStringLiteral("alice|127.0.0.1|someone|wrong account name or password (5 of 5); the host "
                                           "and the account are locked out for 15 minutes"));
    {
        ChatClient client;   // the right password is refused during the lockout
        logIn(client, "alice", "s3cret pass");
        QCOMPARE(client.nextLine(), QStringLiteral("Too many failed logins from this host or for this account; try "
                                                   "again in 15 minutes."));
        QVERIFY(client.closedByBot());
        // A login refused by the lockout is reported too, with a reason of its own.
        QTRY_COMPARE(m_failures.size(), 6);
        QVERIFY(m_failures[5].endsWith(QStringLiteral("|refused, locked out for 15 more minutes")));
    }
    // Moves exactly to the end of the lockout, so the limit itself must already let the login
    // through.
    now += BotLoginThrottle::LockoutMs;
    ChatClient client;
    logIn(client, "alice", "s3cret pass");
    QCOMPARE(client.nextLine(), QStringLiteral("Welcome, alice."));
    QCOMPARE(m_events.size(), 1);
}

void TestBot::throttleDelaysAndLockouts()
{
    BotLoginThrottle throttle;
    qint64 now = 1000;
    throttle.setClock([&now] { return now; });
    throttle.setBaseDelay(100);
    QCOMPARE(throttle.delayFor(QStringLiteral("h1")), 0);
    QCOMPARE(throttle.recordFailure(QStringLiteral("h1"), QStringLiteral("alice")), 1);
    QCOMPARE(throttle.delayFor(QStringLiteral("h1")), 100);
    QCOMPARE(throttle.recordFailure(QStringLiteral("h1"), QStringLiteral("bob")), 2);
    QCOMPARE(throttle.delayFor(QStringLiteral("h1")), 200);
    QCOMPARE(throttle.delayFor(QStringLiteral("h2")), 0);   // per host
    // The account counts from every host: five failures lock it for all of them.
    for (const char *host : {"h2", "h3", "h4", "h5"})
        throttle.recordFailure(QString::fromLatin1(host), QStringLiteral("ALICE"));
    // One failure from h1 and four from h2 to h5 make five for alice, with "ALICE" counted as the
    // same account. h9 never failed, so the lockout can only come from the account.
    QCOMPARE(throttle.lockoutLeft(QStringLiteral("h9"), QStringLiteral("alice")), BotLoginThrottle::LockoutMs);
    // Bob failed once, and the failures of h1 do not spread to him.
    QCOMPARE(throttle.lockoutLeft(QStringLiteral("h9"), QStringLiteral("bob")), 0);
    // One millisecond before the end 1 is left, and at the end 0.
    now += BotLoginThrottle::LockoutMs - 1;
    QCOMPARE(throttle.lockoutLeft(QStringLiteral("h9"), QStringLiteral("alice")), 1);
    now += 1;
    QCOMPARE(throttle.lockoutLeft(QStringLiteral("h9"), QStringLiteral("alice")), 0);
    QCOMPARE(throttle.delayFor(QStringLiteral("h1")), 0);   // forgiven after as long
    // A success starts that host and account afresh.
    throttle.recordFailure(QStringLiteral("h7"), QStringLiteral("carol"));
    throttle.recordSuccess(QStringLiteral("h7"), QStringLiteral("carol"));
    QCOMPARE(throttle.delayFor(QStringLiteral("h7")), 0);
}

void TestBot::throttleTableIsNeverClearedAtOnce()
{
    BotLoginThrottle throttle;
    qint64 now = 0;
    throttle.setClock([&now] { return now; });
    // A host locked out first, then more hosts than the table holds, each failing once.
    for (int i = 0; i < BotLoginThrottle::LockoutFailures; ++i)
        throttle.recordFailure(QStringLiteral("attacker"), QString());
    for (int i = 0; i < BotLoginThrottle::MaxEntries * 2; ++i) {
        // Gives every host a time of its own, so that it is clear which entry is the oldest.
        now += 1;
        // Splits i into two address bytes, so no host repeats: 300 gives 10.0.1.44.
        throttle.recordFailure(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), QString());
        QVERIFY(throttle.entries() <= BotLoginThrottle::MaxEntries);
        // While the table fills, it must hold at least i + 1 hosts; once full, it may drop only
        // one below the limit. Clearing it to make room would fail here.
        QVERIFY(throttle.entries() >= std::min(i + 1, BotLoginThrottle::MaxEntries - 1));
    }
    // The newest are all kept, and the lockout; the oldest single ones made room.
    QVERIFY(throttle.delayFor(QStringLiteral("10.0.31.255")) > 0);
    QCOMPARE(throttle.delayFor(QStringLiteral("10.0.0.0")), 0);
    // The lockout began at time 0 and was not extended, so what is left is its length less the
    // time passed since.
    QCOMPARE(throttle.lockoutLeft(QStringLiteral("attacker"), QString()), BotLoginThrottle::LockoutMs - now);
}

// Needs no display: the tests use sockets, files and timers only. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBot)
#include "tst_bot.moc"
