#pragma once
// What the whole-client benchmarks share: a settings folder that points the client at a local
// fake server on a free loopback port (and ident at a free port), and the process's memory.

#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace Bench {

inline double PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// A client home whose settings dial a fake server on a free loopback port: server() listening
// there, or one of the benchmark's own on serverPort. `client` holds the extra [CLIENT] keys,
// one "KEY=value" a line.
class ClientHome
{
public:
    bool start(const QString &client, quint16 serverPort = 0)
    {
        if (serverPort == 0 && !m_server.listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "cannot listen on a loopback port: %s\n", qPrintable(m_server.errorString()));
            return false;
        }
        QTcpServer identProbe;
        identProbe.listen(QHostAddress::LocalHost, 0);
        qputenv("TARVEX_HOME", m_home.path().toLocal8Bit());
        QFile ini(m_home.filePath(QStringLiteral("tarvex2.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        const QString host = QHostAddress(QHostAddress::LocalHost).toString();
        ini.write(QStringLiteral("[CLIENT]\r\nSERVERNAME=%1\r\nRETRIES=0\r\n%2\r\n[SERVER %1]\r\nPORT=%3\r\n"
                                 "[IDENTD]\r\nPORT=%4\r\n")
                      .arg(host, QString(client).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))
                      .arg(serverPort ? serverPort : m_server.serverPort())
                      .arg(identProbe.serverPort())
                      .toUtf8());
        return true;
    }
    QTcpServer &server() { return m_server; }

private:
    QTemporaryDir m_home;
    QTcpServer m_server;
};

} // namespace Bench
