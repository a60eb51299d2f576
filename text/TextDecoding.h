#pragma once

#include <QByteArray>
#include <QString>

// Decodes 8-bit text: UTF-8 when the bytes are valid UTF-8 (an initial byte-order mark is
// dropped), else Latin-1, which never fails. `wasUtf8` tells which one was used.
QString DecodeUtf8OrLatin1(const QByteArray &bytes, bool *wasUtf8 = nullptr);
