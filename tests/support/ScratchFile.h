#pragma once

#include <QFile>
#include <QTemporaryDir>

// One file in a fresh temporary folder, written and read back byte for byte by a test.
class ScratchFile
{
public:
    explicit ScratchFile(const QString &name) : m_path(m_dir.filePath(name)) {}

    const QString &path() const { return m_path; }
    bool isValid() const { return m_dir.isValid(); }
    void remove() const { QFile::remove(m_path); }
    // Another path in the same folder.
    QString sibling(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }

    // Replaces the file's contents; returns its path.
    QString write(const QByteArray &bytes) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(m_path));
        return m_path;
    }

    // The file's bytes, or "<missing>" when there is no file.
    QByteArray contents() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
