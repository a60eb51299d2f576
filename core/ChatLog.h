#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QFile;

// Plain-text logs of conversations: one file per network and target under a folder
// (<folder>/<network>/<target>.log), one line per message with its date and time and without
// formatting codes. Each line is written and flushed at once, so a crash loses nothing. New files
// are readable and writable by their owner only.
class ChatLog
{
public:
    // Told once per file that cannot be written, with a message for the user.
    using ErrorSink = std::function<void(const QString &message)>;

    explicit ChatLog(ErrorSink onError = {});
    ~ChatLog();

    // The folder that logs go to when the user chose none: "logs" in the per-user data folder.
    static QString DefaultFolder();
    // A name the file system takes: no path separators, control characters or leading dot,
    // letters in lower case (IRC names differ only in case for the same target), at most 100
    // characters; never empty.
    static QString SafeFileName(const QString &name);

    void setFolder(const QString &folder);   // empty: DefaultFolder()
    QString folder() const { return m_folder; }

    // Appends one line; false when the file could not be written.
    bool write(const QString &network, const QString &target, const QDateTime &time, const QString &text);
    QString filePath(const QString &network, const QString &target) const;
    // Closes every open file (they open again with the next line).
    void close();

private:
    QString m_folder;
    ErrorSink m_onError;
    QHash<QString, std::shared_ptr<QFile>> m_files;   // by path
    QHash<QString, bool> m_failed;                     // paths already reported
};
