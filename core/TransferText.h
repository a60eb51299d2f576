#pragma once

#include <QString>

// A file size as a transfer window shows it, in decimal units rounded half to even:
// "999 Bytes", "1 Kilobytes", "1000 Kilobytes", "2 Megabytes".
QString SizeInWords(qint64 bytes);

// The caption of a DCC chat window with the peer, mirroring a transfer's "[nick] DCC SEND".
QString DccChatCaption(const QString &nick);
