#include "tests/support/NgircdServer.h"

#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool NgircdServer::available()
{
    const QFileInfo info(QString::fromLatin1(Executable));
    return info.isFile() && info.isExecutable();
}

NgircdServer::NgircdServer() : NgircdServer(Options{}) {}

NgircdServer::NgircdServer(const Options &options) : m_options(options) {}

NgircdServer::~NgircdServer()
{
    stop();
}

QString NgircdServer::configPath() const
{
    return m_dir.filePath(QStringLiteral("ngircd.conf"));
}

bool NgircdServer::start(int timeoutMs)
{
    if (isRunning())
        return true;
    if (!available()) {
        m_error = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(Executable));
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    return StartOnFreePorts(
        m_options.tls, m_port, m_tlsPort, m_error,
        [this] { return (!m_options.tls || makeCertificate()) && writeConfig() && checkConfig(); },
        [this, timeoutMs] { return launch(timeoutMs); });
}

bool NgircdServer::restart(int timeoutMs)
{
    stop();
    return launch(timeoutMs);
}

QString NgircdServer::certificatePath() const
{
    return m_dir.filePath(QStringLiteral("server-cert.pem"));
}

bool NgircdServer::makeCertificate()
{
    if (QFileInfo::exists(certificatePath()))
        return true;
    m_error = MakeTestCertificate(certificatePath(), m_dir.filePath(QStringLiteral("server-key.pem")),
                                  QString::fromLatin1(Name));
    if (!m_error.isEmpty())
        return false;
    // ngircd may drop to "nobody" after start; the key must stay readable for it.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("server-key.pem")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    return true;
}

bool NgircdServer::writeConfig()
{
    const QString includeDir = m_dir.filePath(QStringLiteral("conf.d"));
    QDir().mkpath(includeDir);
    QString text = QStringLiteral(
        "[Global]\n"
        "Name = %1\n"
        "Info = Tarvex II test server\n"
        "Network = TarvexTest\n"
        "AdminInfo1 = Tarvex II tests\n"
        "AdminInfo2 = Loopback only\n"
        "AdminEMail = tests@tarvex.test\n"
        "Listen = 127.0.0.1\n"
        "Ports = %2\n"
        "IncludeDir = %3\n")
        .arg(QString::fromLatin1(Name)).arg(m_port).arg(includeDir);
    // Without a phrase, a MOTD file that does not exist: the server answers 422.
    text += m_options.motd.isEmpty()
                ? QStringLiteral("MotdFile = %1\n").arg(m_dir.filePath(QStringLiteral("no-motd")))
                : QStringLiteral("MotdPhrase = %1\n").arg(m_options.motd);
    text += QStringLiteral(
        "[Limits]\n"
        "MaxConnectionsIP = 0\n"
        "MaxPenaltyTime = 0\n"
        "PingTimeout = %1\n"
        "PongTimeout = %2\n"
        "[Options]\n"
        "PAM = no\n"
        "Ident = no\n"
        "DNS = no\n")
        .arg(m_options.pingTimeout).arg(m_options.pongTimeout);
    if (m_options.tls)
        text += QStringLiteral("[SSL]\nCertFile = %1\nKeyFile = %2\nPorts = %3\n")
                    .arg(certificatePath(), m_dir.filePath(QStringLiteral("server-key.pem")))
                    .arg(m_tlsPort);

    QFile file(configPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1: %2").arg(configPath(), file.errorString());
        return false;
    }
    return true;
}

bool NgircdServer::checkConfig()
{
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QString::fromLatin1(Executable), {QStringLiteral("-t"), QStringLiteral("-f"), configPath()});
    if (!check.waitForFinished(10000) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        m_error = QStringLiteral("ngircd rejects its configuration: %1")
                      .arg(QString::fromLocal8Bit(check.readAll()).right(2000));
        return false;
    }
    return true;
}

bool NgircdServer::launch(int timeoutMs)
{
    QList<int> ports{m_port};
    if (m_options.tls)
        ports.append(m_tlsPort);
    return m_process.start(QString::fromLatin1(Executable), {QStringLiteral("-n"), QStringLiteral("-f"), configPath()},
                           ports, timeoutMs, m_error);
}

void NgircdServer::stop()
{
    m_process.stop();
}

bool NgircdServer::isRunning() const
{
    return m_process.isRunning();
}

QByteArray NgircdServer::log()
{
    return m_process.log();
}
