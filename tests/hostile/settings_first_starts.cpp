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
    for (int start = 0;; ++start) {
        const QString folder = root.filePath(QString::number(start));
        if (!QDir().mkpath(folder))
            return 1;
        if (start == 0) {
            // Ready once the first folder exists: a kill from now on always strikes a start.
            std::puts("ready");
            std::fflush(stdout);
        }
        if (!CompleteSettingsFile(QDir(folder).filePath(QStringLiteral("tarvex2.ini"))))
            return 1;
    }
}
