#include "core/SecretStore.h"

#include "text/OwnerOnlyFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {
const QString Service = QStringLiteral("Tarvex II");
constexpr int AnswerMs = 5000;   // a service that hangs must not freeze the client

QString EntryName(const QString &section, const QString &key)
{
    return section.trimmed() + QLatin1Char('/') + key.toUpper();
}

QString ServerSection(const QString &host)
{
    return QStringLiteral("SERVER ") + host.trimmed().toLower();
}

// Runs a keychain job to its end (or the time limit); true when it succeeded.
bool Finish(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(AnswerMs, &loop, &QEventLoop::quit);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished] { finished = true; });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && job.error() == QKeychain::NoError;
}
} // namespace

namespace SecretStore {

bool serviceAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

std::optional<QString> read(const QString &host, const QString &key)
{
    return readSection(ServerSection(host), key);
}

bool write(const QString &host, const QString &key, const QString &secret)
{
    return writeSection(ServerSection(host), key, secret);
}

std::optional<QString> readSection(const QString &section, const QString &key)
{
    if (!serviceAvailable())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(EntryName(section, key));
    if (!Finish(job))
        return std::nullopt;
    return job.textData();
}

bool writeSection(const QString &section, const QString &key, const QString &secret)
{
    if (!serviceAvailable())
        return false;
    if (secret.isEmpty()) {
        QKeychain::DeletePasswordJob job(Service);
        job.setKey(EntryName(section, key));
        Finish(job);   // nothing stored is as good as deleted
        return true;
    }
    QKeychain::WritePasswordJob job(Service);
    job.setKey(EntryName(section, key));
    job.setTextData(secret);
    return Finish(job);
}

void restrictToOwner(const QString &path)
{
    QFile::setPermissions(path, OwnerOnly);
}

QString noServiceNote()
{
    return QStringLiteral("No secret service (such as GNOME Keyring or KWallet) runs: server passwords are kept in "
                          "tarvex2.ini, readable by you alone.");
}

namespace {
std::function<void(const QString &)> &Reporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}
bool g_noted = false;
} // namespace

void setNoteReporter(std::function<void(const QString &note)> report)
{
    Reporter() = std::move(report);
}

void notePasswordInFile()
{
    if (g_noted || serviceAvailable())
        return;
    g_noted = true;
    if (Reporter())
        Reporter()(noServiceNote());
}

} // namespace SecretStore
