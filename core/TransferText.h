#pragma once

#include <QString>

// A file size as a transfer window shows it, in decimal units rounded half to even:
// "999 Bytes", "1 Kilobytes", "1000 Kilobytes", "2 Megabytes".
QString SizeInWords(qint64 bytes);

// The caption of a DCC chat window with the peer, mirroring a transfer's "[nick] DCC SEND".
QString DccChatCaption(const QString &nick);

// Amounts and rates as the transfer windows show them, in decimal units: "1.5 MB", "999 bytes".
QString AmountText(qint64 bytes);
// A duration in seconds: "0:07", "12:30", "1:02:03".
QString DurationText(qint64 seconds);
