#pragma once

#include <QFileDevice>
#include <QString>

// Every file the client writes (settings, server list, scripts, logs) is its user's alone, from
// the first byte on, and so is the folder it keeps them in.

inline constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens `file` (a QFile or QSaveFile) and makes it readable and writable by its owner alone
// before anything is written. False, with the file closed, when either fails.
bool OpenOwnerOnly(QFileDevice &file, QIODevice::OpenMode mode);

// Creates the folder (and its parents) when missing and makes it its owner's alone (700).
bool MakeOwnerOnlyFolder(const QString &path);
