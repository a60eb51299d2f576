// Capability negotiation, SASL and the time-outs of registration, against a scripted server:
// the exchanges no Debian IRC server offers.
#include "protocol/IrcEngine.h"
#include "tests/protocol/ScriptedSession.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QTest>

#include <memory>

namespace {
// Settings for one login attempt, given by position: mechanism, account, password, required.
// ScramServer and the PLAIN test repeat "acct" and "secret", so a change here must be made there
// too.
SaslSettings Sasl(const char *mechanism, bool required = false)
{
    return {QLatin1String(mechanism), QStringLiteral("acct"), QStringLiteral("secret"), required};
}

// The server side of SCRAM-SHA-256 (RFC 5802), to check the client's proof and prove we know
// the password.
struct ScramServer {
    // Must equal the password in Sasl(), otherwise every proof the client sends is judged wrong.
    QByteArray password = "secret";
    QByteArray salt = "saltsaltsalt";
    // Sent to the client as "i=" and used again in final(). Both sides have to derive the key with
    // the same count.
    int iterations = 4096;
    // Kept by first() for final(), because proof and signature cover these two messages byte for
    // byte.
    QByteArray clientFirstBare, serverFirst;

    // Builds the server's first message from the client's, and has to run before final().
    // "n,,n=acct,r=abc" leaves "n=acct,r=abc" as the bare message and "abc" as the nonce. The
    // answer is then "r=abcsrvnonce,s=c2FsdHNhbHRzYWx0,i=4096".
    QByteArray first(const QByteArray &clientFirst)
    {
        clientFirstBare = clientFirst.mid(3);   // after "n,,"
        // Takes everything up to the end of the message, so "r=" has to be its last attribute.
        const QByteArray nonce = clientFirstBare.mid(clientFirstBare.indexOf("r=") + 2);
        serverFirst = "r=" + nonce + "srvnonce,s=" + salt.toBase64() + ",i=" + QByteArray::number(iterations);
        return serverFirst;
    }
    // The server signature, or empty when the client's proof is wrong.
    QByteArray final(const QByteArray &clientFinal)
    {
        // The proof cannot cover itself: what is signed ends just before ",p=".
        const QByteArray withoutProof = clientFinal.left(clientFinal.indexOf(",p="));
        const QByteArray proof = QByteArray::fromBase64(clientFinal.mid(clientFinal.indexOf(",p=") + 3));
        const QByteArray authMessage = clientFirstBare + ',' + serverFirst + ',' + withoutProof;
        // 32 bytes is the length of a SHA-256 hash, which SCRAM prescribes for the derived key.
        const QByteArray salted =
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, 32);
        // Key first, as SCRAM writes it. Qt's function takes the data first, hence the swap.
        const auto hmac = [](const QByteArray &key, const QByteArray &data) {
            return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
        };
        const QByteArray storedKey =
            QCryptographicHash::hash(hmac(salted, "Client Key"), QCryptographicHash::Sha256);
        const QByteArray signature = hmac(storedKey, authMessage);
        // The proof is the client key XORed with the signature. XORing it with the signature again
        // gives the key back, and its hash must be the stored key.
        QByteArray clientKey = proof;
        // Stops at the shorter of the two, so a cut proof is never read past its end. It gives a
        // short key whose hash does not match, and the result is empty.
        for (qsizetype i = 0; i < clientKey.size() && i < signature.size(); ++i)
            clientKey[i] = char(clientKey.at(i) ^ signature.at(i));
        if (QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256) != storedKey)
            return QByteArray();
        // Made from a key the client can derive as well, which is how the client can check that
        // this side knows the password.
        return "v=" + hmac(hmac(salted, "Server Key"), authMessage).toBase64();
    }
};

// The decoded payload of one AUTHENTICATE line from the client. The prefix is cut by length and
// not compared, so pass only lines of that command.
QByteArray Decoded(const QByteArray &authenticateLine)
{
    return QByteArray::fromBase64(authenticateLine.mid(QByteArray("AUTHENTICATE ").size()));
}
} // namespace

// Each test builds its own session, feeds it raw server lines and looks at the lines the client
// sent or the events it logged. Qt Test runs a function ending in _data first and then calls the
// test of the same name once for each row.
class TestCapNegotiation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void capLsGoesFirst()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        // The whole list is compared, so one line too many fails as well. CAP LS has to precede
        // NICK and USER, because it makes a server hold back the registration until CAP END.
        QCOMPARE(s.lines(), (QList<QByteArray>{"CAP LS 302", "NICK me", "USER user 0 * :Real Name"}));
    }

    void serverPasswordBeforeEverything()
    {
        ScriptedSession s;
        s.engine->setServerPassword(QStringLiteral("letmein"));
        QVERIFY(s.start());
        // value() gives an empty array when there are too few lines, so a missing PASS fails the
        // comparison and does not read past the list.
        QCOMPARE(s.lines().value(0), QByteArray("PASS letmein"));
        QCOMPARE(s.lines().value(1), QByteArray("CAP LS 302"));
    }

    // A reply in several lines: one request for what the client uses of all of them.
    void multiLineListThenRequest()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        // Given to the engine while negotiation is still open, to show below that it is held back
        // and not lost.
        s.engine->SendData(QStringLiteral("JOIN #held\r\n"));
        // The second "*" says that more lines follow. The client has no use for unknown-cap and no
        // login for sasl, so neither appears in the request below.
        s.send(":srv CAP * LS * :multi-prefix unknown-cap sasl=PLAIN");
        s.send(":srv CAP * LS * :server-time away-notify=x");
        // Both lines so far were marked as unfinished, so a request now would miss what the last
        // line offers.
        QVERIFY(!s.arrivesSoon("CAP REQ :multi-prefix server-time away-notify"));
        // No "*" before the colon: this line ends the list.
        s.send(":srv CAP * LS :echo-message batch");
        // The names keep the order of the offers across all three lines, and a value is cut off:
        // "away-notify=x" is requested as "away-notify".
        QVERIFY(s.waitForLine("CAP REQ :multi-prefix server-time away-notify echo-message batch"));
        s.send(":srv CAP me ACK :multi-prefix server-time away-notify echo-message batch");
        QVERIFY(s.waitForLine("CAP END"));
        QVERIFY(s.engine->hasCapability("echo-message"));
        QVERIFY(!s.engine->hasCapability("sasl"));   // not asked for without a login
        // The user's lines wait for the end of negotiation and then follow it.
        QVERIFY(s.waitForLine("JOIN #held"));
        // Exactly one line follows CAP END, so the held line was sent once and nothing came along
        // with it.
        QCOMPARE(s.linesAfter("CAP END"), QList<QByteArray>{"JOIN #held"});
    }

    void nothingToRequestEndsAtOnce()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        s.send(":srv CAP * LS :unknown-cap other-cap");
        QVERIFY(s.waitForLine("CAP END"));
        // An empty selection must not turn into a request with an empty list, which is the exact
        // line looked for here.
        QVERIFY(!s.lines().contains("CAP REQ :"));
    }

    void refusedRequestStillEnds()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        s.send(":srv CAP * LS :multi-prefix");
        QVERIFY(s.waitForLine("CAP REQ :multi-prefix"));
        // A NAK refuses the request as a whole. Negotiation still has to be closed, or the server
        // would wait for CAP END.
        s.send(":srv CAP * NAK :multi-prefix");
        QVERIFY(s.waitForLine("CAP END"));
        QVERIFY(!s.engine->hasCapability("multi-prefix"));
    }

    // A server without CAP: 421, or no answer at all before its welcome.
    void serverWithoutCap_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("421") << QByteArray(":srv 421 * CAP :Unknown command");
        // The welcome itself proves that the server has registered the client without waiting for
        // CAP END.
        QTest::newRow("silence, then the welcome") << QByteArray(":srv 001 me :Welcome");
    }
    void serverWithoutCap()
    {
        QFETCH(QByteArray, reply);
        ScriptedSession s;
        QVERIFY(s.start());
        // Held like the line in multiLineListThenRequest(). That it leaves after the reply shows
        // that the client stopped waiting for an answer to CAP.
        s.engine->SendData(QStringLiteral("JOIN #plain\r\n"));
        s.send(reply);
        QVERIFY(s.waitForLine("JOIN #plain"));
        // Such a server never opened a negotiation, so there is nothing to end.
        QVERIFY(!s.lines().contains("CAP END"));
        // The 421 answers a command the user never typed, so it must not be reported to them as an
        // error.
        QVERIFY(!s.log.contains(QStringLiteral("onError|421")));
    }

    void capNewAndDel()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        s.send(":srv CAP * LS :cap-notify");
        QVERIFY(s.waitForLine("CAP REQ :cap-notify"));
        s.send(":srv CAP me ACK :cap-notify");
        QVERIFY(s.waitForLine("CAP END"));
        s.send(":srv 001 me :Welcome");
        // Of the three offers only away-notify is requested: there is no login for sasl, and
        // "unknown" is not a capability the client uses.
        s.send(":srv CAP me NEW :away-notify sasl unknown");
        QVERIFY(s.waitForLine("CAP REQ :away-notify"));
        s.send(":srv CAP me ACK :away-notify");
        QVERIFY(QTest::qWaitFor([&] { return s.engine->hasCapability("away-notify"); }));
        // DEL takes effect without any request or answer from the client.
        s.send(":srv CAP me DEL :away-notify");
        QVERIFY(QTest::qWaitFor([&] { return !s.engine->hasCapability("away-notify"); }));
        // A request made after registration is not followed by another CAP END, so the one from
        // the start stays the only one.
        QCOMPARE(s.lines().count("CAP END"), 1);
    }

    // A server toggling its offers: one request per capability until it answers, and the
    // requests wait in the send queue behind the flood control.
    void capStormRequestsOnce()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        s.send(":srv CAP * LS :cap-notify");
        s.send(":srv CAP me ACK :cap-notify");
        QVERIFY(s.waitForLine("CAP END"));
        s.send(":srv 001 me :Welcome");
        // The storm is meant for a registered session, so registration has to be complete before
        // it starts.
        QVERIFY(QTest::qWaitFor([&] { return s.engine->isRegistered(); }));
        // 1000 pairs of NEW and DEL go out in a single write, so the client gets 2000 lines in
        // quick succession.
        QByteArray storm;
        for (int i = 0; i < 1000; ++i)
            storm += ":srv CAP me NEW :away-notify\r\n:srv CAP me DEL :away-notify\r\n";
        s.fake.send(storm);
        QVERIFY(s.waitForLine("CAP REQ :away-notify"));
        // Used as a barrier: the lines are handled in order, so a PONG for this token means that
        // the whole storm has been read.
        s.send(":srv PING :after-storm");
        QVERIFY(s.waitForLine("PONG :after-storm"));
        QCOMPARE(s.lines().count("CAP REQ :away-notify"), 1);
        // Answered: a later offer is requested again, once.
        s.send(":srv CAP me NAK :away-notify");
        // The NAK settled the first request, so this NEW causes a second one. The next NEW finds
        // that one unanswered and must add nothing.
        s.send(":srv CAP me NEW :away-notify");
        s.send(":srv CAP me NEW :away-notify");
        s.send(":srv PING :after-nak");
        QVERIFY(s.waitForLine("PONG :after-nak"));
        // Waited for and not compared at once, because the request may still be in the send queue
        // when the PONG has gone out.
        QVERIFY(QTest::qWaitFor([&] { return s.lines().count("CAP REQ :away-notify") == 2; }));
        // The wait is expected to run out: for 300 ms no third request may appear.
        QVERIFY(!QTest::qWaitFor([&] { return s.lines().count("CAP REQ :away-notify") > 2; }, 300));

        // Rated: with no send allowance left the requests wait, and the user's line goes first.
        s.engine->setFloodControl(1, 60000);
        // Uses up the single line that the limit just set allows, so whatever the engine wants to
        // send on its own has to queue.
        s.engine->SendData(QStringLiteral("PRIVMSG #c :spends the allowance"));
        // Handed straight to the engine without the socket, so the offer has been handled when the
        // call returns.
        QVERIFY(s.engine->dispatchLine(":srv CAP me NEW :chghost"));
        QVERIFY(s.engine->dispatchLine(":srv CAP me NEW :invite-notify"));
        // Two different capabilities make two requests, chghost and invite-notify, and both are
        // still queued.
        QTRY_COMPARE(s.engine->automaticWaiting(), 2);
        QVERIFY(!s.lines().contains("CAP REQ :chghost"));
    }

    void saslPlain()
    {
        ScriptedSession s(Sasl("PLAIN"));
        QVERIFY(s.start());
        s.send(":srv CAP * LS :sasl=PLAIN,EXTERNAL multi-prefix");
        // The mechanism list belongs to the offer only: "sasl=PLAIN,EXTERNAL" is requested as
        // plain "sasl".
        QVERIFY(s.waitForLine("CAP REQ :sasl multi-prefix"));
        s.send(":srv CAP me ACK :sasl multi-prefix");
        QVERIFY(s.waitForLine("AUTHENTICATE PLAIN"));
        QVERIFY(!s.lines().contains("CAP END"));   // not before the login is done
        s.send("AUTHENTICATE +");
        // The "+" asks for the credentials, and exactly one line has to answer it.
        QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE PLAIN").size() == 1; }));
        // PLAIN carries the identity to act as, the login name and the password, with a zero byte
        // between them: 4 + 1 + 4 + 1 + 6 = 16 bytes. The length must be given, since the
        // constructor would otherwise stop at the first zero byte.
        QCOMPARE(Decoded(s.linesAfter("AUTHENTICATE PLAIN").first()), QByteArray("acct\0acct\0secret", 16));
        s.send(":srv 900 me me!user@host acct :You are now logged in as acct");
        // The result the client waits for. CAP END may follow only now, so that the account is set
        // before registration completes.
        s.send(":srv 903 me :SASL authentication successful");
        QVERIFY(s.waitForLine("CAP END"));
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|SASL login succeeded")).isEmpty());
    }

    // With EXTERNAL the identity comes from outside the exchange, such as a TLS certificate. The
    // client has nothing to say, and an empty response is written as "+".
    void saslExternalSendsEmptyResponse()
    {
        ScriptedSession s(Sasl("EXTERNAL"));
        QVERIFY(s.start());
        // A bare "sasl" names no mechanisms. The client then tries the one it is set to, unlike in
        // mechanismTheServerLacks().
        s.send(":srv CAP * LS :sasl");
        s.send(":srv CAP me ACK :sasl");
        QVERIFY(s.waitForLine("AUTHENTICATE EXTERNAL"));
        s.send("AUTHENTICATE +");
        QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE EXTERNAL") == QList<QByteArray>{"AUTHENTICATE +"}; }));
    }

    // Each failure says why; then registration goes on without the account, or the session
    // stops when the login is required.
    void saslFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // A part of the client's own explanation, not of the server's text.
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("required");
        QTest::newRow("902") << QByteArray(":srv 902 me :You must use a nick assigned to you") << "account is locked" << false;
        QTest::newRow("904") << QByteArray(":srv 904 me :SASL authentication failed") << "wrong account or password" << false;
        QTest::newRow("905") << QByteArray(":srv 905 me :SASL message too long") << "too long" << false;
        QTest::newRow("906") << QByteArray(":srv 906 me :SASL authentication aborted") << "aborted" << false;
        QTest::newRow("904 required") << QByteArray(":srv 904 me :SASL authentication failed") << "wrong account or password" << true;
    }
    void saslFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, why);
        QFETCH(bool, required);
        ScriptedSession s(Sasl("PLAIN", required));
        QVERIFY(s.start());
        s.send(":srv CAP * LS :sasl");
        s.send(":srv CAP me ACK :sasl");
        QVERIFY(s.waitForLine("AUTHENTICATE PLAIN"));
        // Sent in place of the "AUTHENTICATE +" that would ask for credentials, so the login fails
        // before any password has left the client.
        s.send(reply);
        // An optional login: registration continues, and the note has to say both why it failed
        // and that the account is missing.
        if (!required) {
            QVERIFY(s.waitForLine("CAP END"));
            const QString note = s.log.waitFor(QStringLiteral("onServerMessage|SASL login failed"));
            QVERIFY2(note.contains(why), qPrintable(note));
            QVERIFY(note.contains(QStringLiteral("without the account")));
            return;
        }
        // A required login: the client leaves by itself, and the reason goes into the connect
        // failure and not only into a note.
        QVERIFY(s.waitForLine("QUIT :SASL login failed"));
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"));
        QVERIFY2(failure.contains(why), qPrintable(failure));
        QVERIFY(!s.log.waitFor(QStringLiteral("onDisconnect|")).isEmpty());
        // Ending the negotiation would let the server register the user without the account.
        QVERIFY(!s.lines().contains("CAP END"));
    }

    void alreadyLoggedInGoesOn()
    {
        // The login is marked as required, to show that 907 counts as a success and does not stop
        // the session.
        ScriptedSession s(Sasl("PLAIN", true));
        QVERIFY(s.start());
        s.send(":srv CAP * LS :sasl");
        s.send(":srv CAP me ACK :sasl");
        QVERIFY(s.waitForLine("AUTHENTICATE PLAIN"));
        s.send(":srv 907 me :You have already authenticated using SASL");
        QVERIFY(s.waitForLine("CAP END"));
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|SASL: already logged in")).isEmpty());
    }

    void serverWithoutSasl_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("optional") << false;
        QTest::newRow("required") << true;
    }
    void serverWithoutSasl()
    {
        QFETCH(bool, required);
        ScriptedSession s(Sasl("PLAIN", required));
        QVERIFY(s.start());
        s.send(":srv CAP * LS :multi-prefix");
        // Appears in both rows. What differs is whether the session goes on with the other
        // capabilities or is given up.
        const QString note = s.log.waitFor(QStringLiteral("onServerMessage|The server offers no SASL"));
        QVERIFY(!note.isEmpty());
        if (required) {
            QVERIFY(!s.log.waitFor(QStringLiteral("onConnectFailed|The server offers no SASL")).isEmpty());
            // A session that is given up must not go on negotiating, even though multi-prefix is
            // on offer.
            QVERIFY(!s.lines().contains("CAP REQ :multi-prefix"));
        } else {
            QVERIFY(s.waitForLine("CAP REQ :multi-prefix"));
        }
    }

    void mechanismTheServerLacks()
    {
        ScriptedSession s(Sasl("SCRAM-SHA-256"));
        QVERIFY(s.start());
        // The list names PLAIN only. The client must not fall back to it, which would hand over
        // the password itself, nor try a mechanism that was not offered.
        s.send(":srv CAP * LS :sasl=PLAIN");
        s.send(":srv CAP me ACK :sasl");
        QVERIFY(s.waitForLine("CAP END"));
        QVERIFY(!s.lines().contains("AUTHENTICATE SCRAM-SHA-256"));
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|The server does not offer SASL SCRAM-SHA-256")).isEmpty());
    }

    // SCRAM both ways: the server checks the client's proof, the client the server's signature.
    void scram_data()
    {
        QTest::addColumn<QString>("serverFinal");   // "good", "forged" or "skipped" (903 at once)
        QTest::newRow("server proves it knows the password") << "good";
        QTest::newRow("forged server signature") << "forged";
        QTest::newRow("success without proof") << "skipped";
    }
    // Plays the server side up to the client's proof, which has to be right in all rows. The rows
    // differ only in how the server then claims success.
    void scram()
    {
        QFETCH(QString, serverFinal);
        ScriptedSession s(Sasl("SCRAM-SHA-256"));
        ScramServer server;
        QVERIFY(s.start());
        s.send(":srv CAP * LS :sasl=SCRAM-SHA-256");
        s.send(":srv CAP me ACK :sasl");
        QVERIFY(s.waitForLine("AUTHENTICATE SCRAM-SHA-256"));
        s.send("AUTHENTICATE +");
        // Lines after the mechanism are counted by step: the first is the client's opening
        // message, the second its proof, the third its consent to the server's signature.
        QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE SCRAM-SHA-256").size() == 1; }));
        const QByteArray clientFirst = Decoded(s.linesAfter("AUTHENTICATE SCRAM-SHA-256").first());
        // "n,," says that the client uses no channel binding. ScramServer::first() cuts off
        // exactly these three characters.
        QVERIFY2(clientFirst.startsWith("n,,n=acct,r="), clientFirst.constData());
        s.send("AUTHENTICATE " + server.first(clientFirst).toBase64());
        QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE SCRAM-SHA-256").size() == 2; }));
        const QByteArray signature = server.final(Decoded(s.linesAfter("AUTHENTICATE SCRAM-SHA-256").at(1)));
        QVERIFY2(!signature.isEmpty(), "the client's proof is wrong");
        if (serverFinal == QLatin1String("skipped")) {
            // Success without a signature: a server that does not know the password could send
            // this too, so it must not be believed.
            s.send(":srv 903 me :SASL authentication successful");
        } else {
            // The forged value keeps the form and the 32 bytes of a real signature, so only
            // comparing its content can expose it.
            QByteArray sent = signature;
            if (serverFinal == QLatin1String("forged"))
                sent = "v=" + QByteArray(32, 'x').toBase64();
            s.send("AUTHENTICATE " + sent.toBase64());
        }
        if (serverFinal == QLatin1String("good")) {
            QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE SCRAM-SHA-256").size() == 3; }));
            // An empty response tells the server that its signature was accepted. The server sends
            // 903 only after that.
            QCOMPARE(s.linesAfter("AUTHENTICATE SCRAM-SHA-256").at(2), QByteArray("AUTHENTICATE +"));
            s.send(":srv 903 me :SASL authentication successful");
            QVERIFY(s.waitForLine("CAP END"));
            return;
        }
        // Reached by the forged and the skipped row. The login is not required here, yet the
        // session ends and does not go on without the account.
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"));
        QVERIFY2(failure.contains(QStringLiteral("could not prove")), qPrintable(failure));
        QVERIFY(!s.lines().contains("CAP END"));
    }

    // A server message longer than 400 bytes arrives in pieces and is put together.
    void longChallengeInPieces()
    {
        ScriptedSession s(Sasl("SCRAM-SHA-256"));
        ScramServer server;
        // 400 bytes of salt become 536 characters of Base64. With the rest of the message, encoded
        // once more, that is well over 400, so at least two pieces are sent.
        server.salt = QByteArray(400, 's');   // makes the server's first message long
        QVERIFY(s.start());
        s.send(":srv CAP * LS :sasl");
        s.send(":srv CAP me ACK :sasl");
        QVERIFY(s.waitForLine("AUTHENTICATE SCRAM-SHA-256"));
        s.send("AUTHENTICATE +");
        QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE SCRAM-SHA-256").size() == 1; }));
        const QByteArray encoded = server.first(Decoded(s.linesAfter("AUTHENTICATE SCRAM-SHA-256").first())).toBase64();
        // Guards the test itself: with a shorter message nothing would be split and the test would
        // prove nothing.
        QVERIFY(encoded.size() > 400);
        for (qsizetype at = 0; at < encoded.size(); at += 400)
            s.send("AUTHENTICATE " + encoded.mid(at, 400));
        // A piece of exactly 400 bytes means that more follows. If the last piece happens to be
        // that long, an empty one has to mark the end.
        if (encoded.size() % 400 == 0)
            s.send("AUTHENTICATE +");
        QVERIFY(QTest::qWaitFor([&] { return s.linesAfter("AUTHENTICATE SCRAM-SHA-256").size() == 2; }));
        // The salt goes into the key, so a proof that fits shows that the pieces were joined
        // completely and in order.
        QVERIFY(!server.final(Decoded(s.linesAfter("AUTHENTICATE SCRAM-SHA-256").at(1))).isEmpty());
    }

    void noWelcomeInTime()
    {
        ScriptedSession s;
        // Has to be set before start(), since the server in this test stays silent and only this
        // limit ends the wait.
        s.engine->setRegistrationTimeout(300);
        QVERIFY(s.start());
        const QString failure = s.log.waitFor(QStringLiteral("onConnectFailed|"));
        QVERIFY2(failure.contains(QStringLiteral("No welcome from 127.0.0.1")), qPrintable(failure));
        QVERIFY(!s.log.waitFor(QStringLiteral("onDisconnect|")).isEmpty());
    }

    void silentServerIsPingedThenGivenUp_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("answers the PING") << true;
        QTest::newRow("stays silent") << false;
    }
    void silentServerIsPingedThenGivenUp()
    {
        QFETCH(bool, answers);
        ScriptedSession s;
        // One time for the idle wait and one for the wait after the PING, both short so that each
        // row finishes quickly.
        s.engine->setIdleTimeouts(300, 300);
        QVERIFY(s.start());
        s.send(":srv 001 me :Welcome");
        QVERIFY(s.waitForLine("PING :127.0.0.1"));
        if (answers) {
            s.send(":srv PONG srv :127.0.0.1");
            // The answer counts as a line: the session waits its idle time again and pings anew.
            QVERIFY(QTest::qWaitFor([&] { return s.lines().count("PING :127.0.0.1") == 2; }));
            QVERIFY(!s.log.contains(QStringLiteral("onDisconnect|")));
            QVERIFY(s.engine->isConnected());
            // The keep-alive's answer is not shown; that of a PING the user sent is, after it.
            s.send(":srv PONG srv :127.0.0.1");
            s.send(":srv PONG srv :mine");
            // Two answers were sent, the keep-alive's and then ":mine". The first PONG in the log
            // must be the second one sent, which shows that the other was swallowed.
            QCOMPARE(s.log.waitFor(QStringLiteral("onServerMessage|srv PONG")), QStringLiteral("onServerMessage|srv PONG srv mine"));
            return;
        }
        // The unanswered PING gives a reason for the user first, then the disconnect.
        const QString reason = s.log.waitFor(QStringLiteral("onServerMessage|No answer from 127.0.0.1"));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!s.log.waitFor(QStringLiteral("onDisconnect|")).isEmpty());
    }

    // What the negotiated capabilities change in the events.
    void capabilitiesInUse()
    {
        ScriptedSession s;
        QVERIFY(s.start());
        s.send(":srv CAP * LS :multi-prefix userhost-in-names server-time away-notify echo-message chghost "
               "account-notify extended-join");
        QVERIFY(s.fake.waitForReceived("CAP REQ"));
        s.send(":srv CAP me ACK :multi-prefix userhost-in-names server-time away-notify echo-message chghost "
               "account-notify extended-join");
        QVERIFY(s.waitForLine("CAP END"));
        s.send(":srv 001 me :Welcome");
        // multi-prefix puts all of a nick's prefixes in front of it, and userhost-in-names adds
        // user and host.
        s.send(":srv 353 me = #c :@+alice!a@alice.host +bob!b@bob.host me!user@here");
        QCOMPARE(s.log.waitFor(QStringLiteral("onBeginNickList|")), QStringLiteral("onBeginNickList|#c|@alice +bob me"));
        // The address comes from the names reply alone, and the nick is found whatever its case.
        QCOMPARE(s.engine->userHostOf(QStringLiteral("ALICE")), QStringLiteral("a@alice.host"));
        s.send(":alice!a@alice.host CHGHOST anna new.host");
        s.send(":bob!b@bob.host AWAY :lunch");
        // Also a barrier: the CHGHOST was sent before this AWAY, so alice's new address can be
        // compared right after it.
        QCOMPARE(s.log.waitFor(QStringLiteral("onNickAway|")), QStringLiteral("onNickAway|bob|true"));
        QCOMPARE(s.engine->userHostOf(QStringLiteral("alice")), QStringLiteral("anna@new.host"));
        // An AWAY without text means that the user is back.
        s.send(":bob!b@bob.host AWAY");
        QCOMPARE(s.log.waitFor(QStringLiteral("onNickAway|")), QStringLiteral("onNickAway|bob|false"));
        // With extended-join the line carries the account and the real name after the channel. The
        // join event keeps its usual form and the account goes into the user record.
        s.send(":carol!c@c.host JOIN #c carolacct :Carol C");
        QCOMPARE(s.log.waitFor(QStringLiteral("onNickJoin|")), QStringLiteral("onNickJoin|carol|#c"));
        QCOMPARE(s.engine->users().user(QStringLiteral("carol")).account, QStringLiteral("carolacct"));
        // "*" stands for no account. No event is awaited for it: the check follows further down,
        // after a later line has been handled.
        s.send(":carol!c@c.host ACCOUNT *");
        // The sender is the client's own nick, which makes this an echo and not a message from
        // somebody else.
        s.send("@time=2021-03-04T05:06:07.890Z :me!user@here PRIVMSG #c :my own words");
        QDateTime timeDuringEvent;
        // The time has to be read inside the signal, since it is valid only while its line is
        // being handled.
        connect(s.engine.get(), &IrcEngine::onEchoMessage, this, [&] { timeDuringEvent = s.engine->lineTime(); });
        QCOMPARE(s.log.waitFor(QStringLiteral("onEchoMessage|")), QStringLiteral("onEchoMessage|#c|my own words"));
        // The tag ends in Z, so the time is UTC, and ".890" has to survive as 890 milliseconds.
        QCOMPARE(timeDuringEvent, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC));
        QVERIFY(!s.engine->lineTime().isValid());   // over with its line
        QVERIFY(s.engine->users().user(QStringLiteral("carol")).account.isEmpty());
        s.send(":alice!a@alice.host PRIVMSG #c :not mine");
        // The same command from another nick still arrives as an ordinary channel message, even
        // with echo-message on.
        QCOMPARE(s.log.waitFor(QStringLiteral("onChanMsg|")), QStringLiteral("onChanMsg|alice|#c|not mine"));
    }
};

// Needs no display, but does provide the event loop that the sockets and time-outs run on.
QTEST_GUILESS_MAIN(TestCapNegotiation)
#include "tst_capnegotiation.moc"
