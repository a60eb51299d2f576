#include "text/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>

bool OpenOwnerOnly(QFileDevice &file, QIODevice::OpenMode mode)
{
    if (!file.open(mode))
        return false;
    if (!file.setPermissions(OwnerOnly)) {
        file.close();
        return false;
    }
    return true;
}

bool MakeOwnerOnlyFolder(const QString &path)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, OwnerOnly | QFileDevice::ExeOwner);
}
