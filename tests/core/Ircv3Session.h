#pragma once

#include "FakeWindows.h"
#include "tests/support/FakeIrcServer.h"
#include "protocol/IrcEngine.h"

#include <QRegularExpression>
#include <QTest>

// Registers a fixture's client with a scripted server that offers `capabilities` (blank
// separated): the server acknowledges whatever the client asks for, then welcomes it and ends
// its MOTD. Returns the capabilities the client asked for ("" when it asked for none).
inline QString RegisterWithCapabilities(ClientFixture &f, FakeIrcServer &server, const QByteArray &capabilities,
                                        const QByteArray &features = {})
{
    if (!f.connectTo(server, false))
        return QStringLiteral("(no connection)");
    server.sendLine(":srv CAP * LS :" + capabilities);
    const QString request = server.waitFor(QRegularExpression(QStringLiteral("^CAP (REQ|END)")));
    QString asked;
    if (request.startsWith(QLatin1String("CAP REQ :"))) {
        asked = request.mid(9);
        server.sendLine(":srv CAP tarvex ACK :" + asked.toUtf8());
        server.waitFor(QRegularExpression(QStringLiteral("^CAP END")));
    }
    server.sendLine(":srv 001 tarvex :Welcome");
    if (!features.isEmpty())
        server.sendLine(":srv 005 tarvex " + features + " :are supported by this server");
    server.sendLine(":srv 376 tarvex :End of MOTD");
    if (!QTest::qWaitFor([&] { return f.console().lines.contains(QStringLiteral("End of MOTD")); }))
        return QStringLiteral("(not registered)");
    return asked;
}

// A client in a program folder of its own, registered as above with a scripted server of its own;
// `asked` holds what RegisterWithCapabilities returned.
struct RegisteredClient : ProgramFolder, ClientFixture
{
    RegisteredClient(const QStringList &settings, const QByteArray &capabilities, const QByteArray &features = {})
        : ClientFixture(folder.path(), settings), asked(RegisterWithCapabilities(*this, server, capabilities, features))
    {
    }

    FakeIrcServer server;
    QString asked;
};
