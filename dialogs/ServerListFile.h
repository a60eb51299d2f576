#pragma once

#include <QString>

// Removes the server at `position` (0-based, one entry per line as the server box lists them)
// from the server list file `path`, provided that line still names `host`; otherwise the
// first line naming `host` goes. Every other line stays byte for byte as it was, and the file
// is replaced in one step, so a failure leaves the old file. False when no line names `host`
// or the file could not be read or written.
bool RemoveServerLine(const QString &path, int position, const QString &host);
