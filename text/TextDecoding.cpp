#include "text/TextDecoding.h"

#include <QStringDecoder>

QString DecodeUtf8OrLatin1(const QByteArray &bytes, bool *wasUtf8)
{
    // Stateless: a sequence cut off at the end is an error, not data held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    const bool valid = !utf8.hasError();
    if (wasUtf8)
        *wasUtf8 = valid;
    return valid ? text : QString::fromLatin1(bytes);
}
