#pragma once

#include "tests/support/ServerProcess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A real ngircd (/usr/sbin/ngircd) for integration tests, running in the foreground on a free
// loopback port with its own configuration in a temporary folder. No flood throttling, no
// PAM, ident or DNS; the server name is NgircdServer::Name. Nicks are at most 9 characters
// (ngircd's default). The first client to join a channel becomes its operator.
//
//   REQUIRE_SERVER(NgircdServer);              // tests/support/RequireServer.h
//   NgircdServer server;                       // or NgircdServer server({.motd = "Hello"});
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   engine.setProperty("ServerName", server.host()); ... server.port() ...
//   server.stop();                             // kills it: clients see a lost connection
//
// The destructor stops the server and removes its folder.
class NgircdServer
{
public:
    struct Options {
        QString motd;            // MotdPhrase; empty: no message of the day (the server sends 422)
        int pingTimeout = 120;   // idle seconds before the server sends PING (it checks every few s)
        int pongTimeout = 20;    // seconds a client has to answer it
        // Also serve TLS on tlsPort(), with a self-signed certificate for 127.0.0.1 made by
        // openssl at start (certificatePath()).
        bool tls = false;
    };

    static constexpr const char *Executable = "/usr/sbin/ngircd";
    static constexpr const char *Name = "irc.tarvex.test";

    // True when the ngircd executable is installed (see REQUIRE_SERVER).
    static bool available();

    NgircdServer();
    explicit NgircdServer(const Options &options);
    ~NgircdServer();
    NgircdServer(const NgircdServer &) = delete;
    NgircdServer &operator=(const NgircdServer &) = delete;

    // Writes the configuration, checks it with "ngircd -t", starts the server and waits until
    // its port accepts connections (at most timeoutMs). On failure errorString() says why.
    bool start(int timeoutMs = 10000);
    // Kills the server at once (no goodbye to its clients). Safe to call twice.
    void stop();
    // Starts the stopped server again, on the same port with the same configuration.
    bool restart(int timeoutMs = 10000);
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    QString certificatePath() const;
    QString configPath() const;
    QString errorString() const { return m_error; }
    // The server's own output so far (the last 64 KB), for failure messages.
    QByteArray log();

private:
    bool writeConfig();
    bool makeCertificate();
    bool checkConfig();
    bool launch(int timeoutMs);

    Options m_options;
    QTemporaryDir m_dir;
    ServerProcess m_process{QStringLiteral("ngircd")};
    QString m_error;
    int m_port = 0;
    int m_tlsPort = 0;
};
