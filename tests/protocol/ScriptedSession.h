#pragma once

// An IrcEngine connected to a scripted loopback server: the test plays the server line by line
// and reads what the client sent.

#include "protocol/IrcEngine.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/FakeIrcServer.h"

#include <QTest>

#include <memory>

struct ScriptedSession {
    explicit ScriptedSession(const SaslSettings &sasl = {})
    {
        router.Register(engine.get(), SocketRouter::SocketMessage);
        engine->setServerName(QStringLiteral("127.0.0.1"));
        engine->setServerPort(fake.port());
        engine->setNickName(QStringLiteral("me"));
        engine->setUsername(QStringLiteral("user"));
        engine->setRealName(QStringLiteral("Real Name"));
        engine->setFloodControl(100, 10);
        engine->setSasl(sasl);
    }
    // Connects and waits for the registration lines.
    bool start()
    {
        engine->Connect();
        return fake.waitForClient() && fake.waitForReceived("USER user 0 * :Real Name\r\n");
    }
    // Connects, acknowledges what the client requests of `capabilities`, and registers with a
    // 005 line of `features` when given. True once the session has handled it all.
    bool registered(const QByteArray &capabilities = {}, const QByteArray &features = {})
    {
        if (!start())
            return false;
        send(":srv CAP * LS :" + capabilities);
        if (!capabilities.isEmpty()) {
            if (!fake.waitForReceived("CAP REQ :"))
                return false;
            const QList<QByteArray> all = lines();
            const auto request = std::find_if(all.cbegin(), all.cend(),
                                              [](const QByteArray &line) { return line.startsWith("CAP REQ :"); });
            if (request != all.cend())
                send(":srv CAP me ACK :" + request->mid(9));
        }
        if (!waitForLine("CAP END"))
            return false;
        send(":srv 001 me :Welcome");
        if (!features.isEmpty())
            send(":srv 005 me " + features + " :are supported by this server");
        send(":srv PING :registered");
        return waitForLine("PONG :registered");
    }
    void send(const QByteArray &line) { fake.send(line + "\r\n"); }
    // The lines the client sent, without CR LF.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> result = fake.received().split('\n');
        for (QByteArray &line : result)
            line = line.trimmed();
        result.removeAll(QByteArray());
        return result;
    }
    bool waitForLine(const QByteArray &line, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return lines().contains(line); }, timeoutMs);
    }
    // Whether `line` arrives within a short while (for lines that must not come).
    bool arrivesSoon(const QByteArray &line) { return waitForLine(line, 300); }
    // The lines after `from`.
    QList<QByteArray> linesAfter(const QByteArray &from) const
    {
        const QList<QByteArray> all = lines();
        const qsizetype at = all.indexOf(from);
        return at < 0 ? QList<QByteArray>() : all.mid(at + 1);
    }

    FakeIrcServer fake;
    SocketRouter router;
    std::unique_ptr<IrcEngine> engine = std::make_unique<IrcEngine>();
    IrcEventLog log{engine.get()};
};
