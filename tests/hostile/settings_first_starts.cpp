// Does one first start after another, each in a new numbered folder under the folder given,
// until it is killed: the settings write of a first start, to be cut off at a random point.
#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_first_starts FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    std::puts("ready");
    std::fflush(stdout);
    for (int start = 0;; ++start) {
        const QString folder = root.filePath(QString::number(start));
        if (!QDir().mkpath(folder) || !CompleteSettingsFile(QDir(folder).filePath(QStringLiteral("tarvex2.ini"))))
            return 1;
    }
}
