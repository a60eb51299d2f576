#include "core/ChatLog.h"

#include "text/IrcFormatting.h"
#include "text/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Open files are kept for the next line; beyond this many they are all closed and reopened on use.
constexpr int MaxOpenFiles = 64;
} // namespace

ChatLog::ChatLog(ErrorSink onError)
    : m_folder(DefaultFolder())
    , m_onError(std::move(onError))
{
}

ChatLog::~ChatLog() = default;

QString ChatLog::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("logs"));
}

QString ChatLog::SafeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name.toLower()) {
        const bool unsafe = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c);
        safe += unsafe ? u'_' : c;
    }
    if (safe.startsWith(u'.'))
        safe[0] = u'_';
    safe.truncate(100);
    return safe.trimmed().isEmpty() ? QStringLiteral("_") : safe;
}

void ChatLog::setFolder(const QString &folder)
{
    const QString chosen = folder.trimmed().isEmpty() ? DefaultFolder() : folder.trimmed();
    if (chosen == m_folder)
        return;
    close();
    m_failed.clear();
    m_folder = chosen;
}

QString ChatLog::filePath(const QString &network, const QString &target) const
{
    return QDir(m_folder).filePath(SafeFileName(network) + u'/' + SafeFileName(target) + QStringLiteral(".log"));
}

void ChatLog::close()
{
    m_files.clear();
}

bool ChatLog::write(const QString &network, const QString &target, const QDateTime &time, const QString &text)
{
    const QString path = filePath(network, target);
    std::shared_ptr<QFile> &file = m_files[path];
    if (!file) {
        if (m_files.size() > MaxOpenFiles) {
            m_files.clear();
            return write(network, target, time, text);
        }
        file = std::make_shared<QFile>(path);
        // Private conversations: for their owner's eyes only.
        if (!MakeOwnerOnlyFolder(QFileInfo(path).path()) || !OpenOwnerOnly(*file, QIODevice::WriteOnly | QIODevice::Append)) {
            const QString reason = file->errorString();
            m_files.remove(path);
            if (!m_failed.value(path) && m_onError)
                m_onError(QStringLiteral("Cannot write the log file %1: %2").arg(path, reason));
            m_failed.insert(path, true);
            return false;
        }
    }
    const QString line = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + StripFormatting(text) + u'\n';
    if (file->write(line.toUtf8()) < 0 || !file->flush()) {
        if (!m_failed.value(path) && m_onError)
            m_onError(QStringLiteral("Cannot write the log file %1: %2").arg(path, file->errorString()));
        m_failed.insert(path, true);
        m_files.remove(path);
        return false;
    }
    m_failed.remove(path);
    return true;
}
