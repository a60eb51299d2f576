#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real InspIRCd 3 (/usr/sbin/inspircd) for what ngircd lacks (echo-message, MONITOR,
// setname, invite-notify, chghost, labeled-response and further IRCv3 capabilities), in the
// foreground on a free loopback port with its configuration in a temporary folder. Host name
// and ident look-ups are off and its resolver points at 127.0.0.1, so nothing leaves the
// machine. No flood limits; invites are announced to every member; MONITOR holds MonitorLimit
// nicks. An operator block (Oper/OperPassword) may use CHGHOST. Started as root it is given
// --runasroot, which it otherwise refuses.
//
//   if (!InspircdServer::available()) QSKIP("inspircd is not installed");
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

    static bool available();

    InspircdServer();
    ~InspircdServer();
    InspircdServer(const InspircdServer &) = delete;
    InspircdServer &operator=(const InspircdServer &) = delete;

    // Writes the configuration, starts the server and waits until its port accepts
    // connections (at most timeoutMs). On failure errorString() says why.
    bool start(int timeoutMs = 15000);
    void stop();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString errorString() const { return m_error; }
    QByteArray log();

private:
    bool writeConfig();
    bool launch(int timeoutMs);
    void collectOutput();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
    QString m_error;
    int m_port = 0;
};
