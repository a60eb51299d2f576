#pragma once

#include <QString>

// The folder that holds tarvex2.ini, servers.ini, required.scp, user.scp and tarv2.wav:
// $TARVEX_HOME when set; else the executable's folder when it is writable; else the per-user
// configuration folder (QStandardPaths::AppConfigLocation). The folder is created when missing.
QString ProgramDirectory();

// A file of the program directory, joined with QDir ("tarvex2.ini" -> ".../tarvex2.ini").
QString ProgramFile(const QString &name);

inline QString SettingsFileName() { return QStringLiteral("tarvex2.ini"); }
inline QString ServerListFileName() { return QStringLiteral("servers.ini"); }
