#pragma once

#include "tests/support/ServerProcess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A real InspIRCd 3 (/usr/sbin/inspircd) for what ngircd lacks (echo-message, MONITOR,
// setname, invite-notify, chghost, labeled-response and further IRCv3 capabilities), in the
// foreground on a free loopback port with its configuration in a temporary folder. Host name
// and ident look-ups are off and its resolver points at 127.0.0.1, so nothing leaves the
// machine. No flood limits; invites are announced to every member; MONITOR holds MonitorLimit
// nicks. An operator block (Oper/OperPassword) may use CHGHOST. Started as root it is given
// --runasroot, which it otherwise refuses.
// With Options::tls it also serves TLS on tlsPort() (a certificate for "localhost" made at start,
// certificatePath()) and advertises STS: "sts=port=<tlsPort>" to plain connections and
// "sts=duration=StsDuration" to TLS ones. InspIRCd tells TLS clients the policy only when they
// name the server (SNI), so they connect to "localhost", not to an address.
//
//   REQUIRE_SERVER(InspircdServer);            // tests/support/RequireServer.h
//   InspircdServer server;
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
class InspircdServer
{
public:
    static constexpr const char *Executable = "/usr/sbin/inspircd";
    static constexpr const char *Name = "irc.inspircd.test";
    static constexpr const char *Oper = "tester";
    static constexpr const char *OperPassword = "testpass";
    static constexpr int MonitorLimit = 5;
    static constexpr int StsDuration = 300;

    struct Options {
        bool tls = false;
    };

    static bool available();

    InspircdServer();
    explicit InspircdServer(const Options &options);
    ~InspircdServer();
    InspircdServer(const InspircdServer &) = delete;
    InspircdServer &operator=(const InspircdServer &) = delete;

    // Writes the configuration, starts the server and waits until its port accepts
    // connections (at most timeoutMs). On failure errorString() says why.
    bool start(int timeoutMs = 15000);
    void stop();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    QString certificatePath() const;
    QString errorString() const { return m_error; }
    QByteArray log();

private:
    bool writeConfig();
    bool launch(int timeoutMs);

    Options m_options;
    QTemporaryDir m_dir;
    ServerProcess m_process{QStringLiteral("inspircd")};
    QString m_error;
    int m_port = 0;
    int m_tlsPort = 0;
};
