#include "tests/support/ServerProcess.h"

#include "tests/support/LoopbackPorts.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {
constexpr qsizetype MaxLog = 64 * 1024;
} // namespace

bool ServerProcess::start(const QString &program, const QStringList &arguments, const QList<int> &ports, int timeoutMs,
                          QString &error)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Drain its output as it comes, so that a chatty server never blocks on a full pipe.
    QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(), [this] { collectOutput(); });
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(5000)) {
        error = QStringLiteral("%1 does not start: %2").arg(m_name, m_process->errorString());
        m_process.reset();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            collectOutput();
            error = QStringLiteral("%1 ended at start: %2").arg(m_name, lastOutput());
            m_process.reset();
            return false;
        }
        if (std::all_of(ports.begin(), ports.end(), [](int port) { return LoopbackPortAccepts(port); }))
            return true;
        QThread::msleep(20);
    }
    collectOutput();
    error = QStringLiteral("%1 does not accept connections on port %2: %3")
                .arg(m_name).arg(ports.value(0)).arg(lastOutput());
    stop();
    return false;
}

void ServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    collectOutput();
    m_process.reset();
}

bool ServerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QByteArray ServerProcess::log()
{
    collectOutput();
    return m_log;
}

void ServerProcess::collectOutput()
{
    if (!m_process)
        return;
    m_log += m_process->readAll();
    if (m_log.size() > MaxLog)
        m_log = m_log.right(MaxLog);
}

QString ServerProcess::lastOutput() const
{
    return QString::fromLocal8Bit(m_log.right(3000));
}
