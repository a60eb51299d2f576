#include "core/ProgramDir.h"

#include "text/OwnerOnlyFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

#ifndef TARVEX_DATA_FROM_BIN
#define TARVEX_DATA_FROM_BIN "../share/tarvex2"
#endif

namespace {
// The folder of the user's settings and passwords is the user's alone; the folder of a copy of
// the program, whose executable lives there too, keeps its mode.
QString Created(const QString &folder, bool ownerOnly)
{
    if (ownerOnly)
        MakeOwnerOnlyFolder(folder);
    else
        QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

QString PerUserFolder()
{
    if (QCoreApplication::applicationName().isEmpty()) // no name: do not spill into ~/.config itself
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("tarvex2"));
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString ExecutableFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

const QStringList &ScriptFileNames()
{
    static const QStringList names{QStringLiteral("required.scp"), QStringLiteral("user.scp")};
    return names;
}

// The copy is the user's own file, writable whatever the installed one's mode.
bool CopyIfMissing(const QString &from, const QString &to)
{
    if (!QFileInfo::exists(from) || QFileInfo::exists(to) || !QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, OwnerOnly);
    return true;
}
} // namespace

QString ChooseProgramDirectory(const QString &home, const QString &executableFolder,
                               const QString &sharedData, const QString &perUserFolder)
{
    if (!home.isEmpty())
        return home;
    if (!executableFolder.isEmpty() && sharedData.isEmpty() && QFileInfo(executableFolder).isWritable())
        return executableFolder;
    return perUserFolder;
}

QString SharedDataDirectory()
{
    const QString executableFolder = ExecutableFolder();
    if (executableFolder.isEmpty())
        return {};
    const QString data = QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral(TARVEX_DATA_FROM_BIN)));
    return QFileInfo(data).isDir() ? data : QString();
}

QString ProgramDirectory()
{
    const QString executableFolder = ExecutableFolder();
    const QString chosen = ChooseProgramDirectory(qEnvironmentVariable("TARVEX_HOME"), executableFolder,
                                                  SharedDataDirectory(), PerUserFolder());
    return Created(chosen, chosen != executableFolder);
}

QStringList ProvideDefaultFiles(const QString &programDirectory, const QString &sharedData)
{
    QStringList copied;
    if (sharedData.isEmpty())
        return copied;
    const QDir target(programDirectory);
    const QDir source(sharedData);
    const bool firstStart = !QFileInfo::exists(target.filePath(SettingsFileName()));
    const bool hasScript = std::any_of(ScriptFileNames().begin(), ScriptFileNames().end(),
                                       [&](const QString &name) { return QFileInfo::exists(target.filePath(name)); });
    if (firstStart && !hasScript) {
        for (const QString &name : ScriptFileNames()) {
            if (CopyIfMissing(source.filePath(QStringLiteral("scripts/") + name), target.filePath(name)))
                copied.append(name);
        }
    }
    if (CopyIfMissing(source.filePath(QStringLiteral("sounds/") + SoundFileName()), target.filePath(SoundFileName())))
        copied.append(SoundFileName());
    return copied;
}

QStringList AdoptEarlierFiles(const QString &programDirectory, const QString &earlierFolder)
{
    QStringList copied;
    const QDir target(programDirectory);
    const QDir source(earlierFolder);
    if (QDir::cleanPath(target.absolutePath()) == QDir::cleanPath(source.absolutePath())
        || QFileInfo::exists(target.filePath(SettingsFileName()))
        || !QFileInfo::exists(source.filePath(SettingsFileName())))
        return copied;
    QStringList names{SettingsFileName(), ServerListFileName(), SoundFileName()};
    names += ScriptFileNames();
    for (const QString &name : names) {
        if (CopyIfMissing(source.filePath(name), target.filePath(name)))
            copied.append(name);
    }
    return copied;
}

QString ProgramFile(const QString &name)
{
    return QDir(ProgramDirectory()).filePath(name);
}
