#pragma once

#include <QString>

// The folder that holds tarvex2.ini, servers.ini, required.scp, user.scp and tarv2.wav, chosen
// in this order:
// 1. $TARVEX_HOME when set;
// 2. the per-user configuration folder (QStandardPaths::AppConfigLocation, ~/.config/Tarvex II)
//    when the client is installed or runs from its build tree: its executable has the shared
//    data folder beside it (SharedDataDirectory());
// 3. the executable's own folder when it is writable (a copy of the program with its files);
// 4. the per-user configuration folder.
// The folder is created when missing.
QString ProgramDirectory();

// The same choice for given places (the first non-empty wins as above); executableFolder may be
// empty, sharedData is empty when there is no shared data folder.
QString ChooseProgramDirectory(const QString &home, const QString &executableFolder,
                               const QString &sharedData, const QString &perUserFolder);

// The shared data folder of an installation (/usr/share/tarvex2 for /usr/bin/tarvex2) or of the
// build tree (build/share/tarvex2 for build/app/tarvex2): the example scripts (scripts/) and the
// default highlight sound (sounds/). Empty when the executable has none beside it.
QString SharedDataDirectory();

// Fills a program directory from the shared data folder: at the first start (no tarvex2.ini yet)
// the example scripts when it holds no script file, and the default sound whenever tarv2.wav is
// missing. Returns the names of the files copied; an existing file is never replaced.
QStringList ProvideDefaultFiles(const QString &programDirectory, const QString &sharedData);

// Earlier versions kept the files of a build-tree client beside its executable (build/app/).
// When the program directory has no tarvex2.ini yet and that folder has one, its files are
// copied over once, so that nothing set there is lost. Returns the names copied.
QStringList AdoptEarlierFiles(const QString &programDirectory, const QString &earlierFolder);

// A file of the program directory, joined with QDir ("tarvex2.ini" -> ".../tarvex2.ini").
QString ProgramFile(const QString &name);

inline QString SettingsFileName() { return QStringLiteral("tarvex2.ini"); }
inline QString ServerListFileName() { return QStringLiteral("servers.ini"); }
inline QString SoundFileName() { return QStringLiteral("tarv2.wav"); }
