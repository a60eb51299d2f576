// Any bytes as a settings file: reading keys and writing one back must not crash.
#include "text/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    IniFile ini(path);
    for (const char *section : {"CLIENT", "client", "COLOR", ""}) {
        const QString name = QString::fromLatin1(section);
        (void)ini.read(name, QStringLiteral("NICKNAME"));
        for (const QString &key : ini.keys(name))
            (void)ini.read(name, key);
    }
    ini.write(QStringLiteral("CLIENT"), QStringLiteral("NICKNAME"), QStringLiteral("fuzz"));
    return 0;
}
