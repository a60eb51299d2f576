#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The process of a real IRC server that a test runs in the foreground: its output is kept (the
// last 64 KB), and it counts as started once its loopback ports accept connections.
class ServerProcess
{
public:
    // `name` stands for the server in error messages ("ngircd").
    explicit ServerProcess(QString name) : m_name(std::move(name)) {}
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the program and waits (at most timeoutMs) until every port accepts connections;
    // on failure the process is gone and `error` says why.
    bool start(const QString &program, const QStringList &arguments, const QList<int> &ports, int timeoutMs,
               QString &error);
    // Kills the process at once. Safe to call twice.
    void stop();
    bool isRunning() const;
    QByteArray log();

private:
    void collectOutput();
    QString lastOutput() const;

    QString m_name;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
};
