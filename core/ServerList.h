#pragma once

#include <QString>
#include <QStringList>

// servers.ini: one server per line, the host name, one blank, the port, CR LF.

// The host of every line in file order: the text before the line's first blank (the whole line
// when it has none). Empty lines give empty entries; the port is not read. CR LF and LF line ends
// both work; a missing file gives an empty list.
QStringList ReadServerList(const QString &path);

// Appends trimmed host, one blank, trimmed port and CR LF, creating the file when missing. A line
// end is added first when the file's last line has none, so that no line is joined to another.
// False when the file cannot be written or host or port holds a line break.
bool AppendServer(const QString &path, const QString &host, const QString &port);
