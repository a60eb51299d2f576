#include "core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString Created(const QString &folder)
{
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}
} // namespace

QString ProgramDirectory()
{
    const QString home = qEnvironmentVariable("TARVEX_HOME");
    if (!home.isEmpty())
        return Created(home);
    if (QCoreApplication::instance()) {
        const QString executableFolder = QCoreApplication::applicationDirPath();
        if (!executableFolder.isEmpty() && QFileInfo(executableFolder).isWritable())
            return executableFolder;
    }
    if (QCoreApplication::applicationName().isEmpty()) // no name: do not spill into ~/.config itself
        return Created(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                           .filePath(QStringLiteral("tarvex2")));
    return Created(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString ProgramFile(const QString &name)
{
    return QDir(ProgramDirectory()).filePath(name);
}
