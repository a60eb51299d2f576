#include "core/TransferText.h"

namespace {

// bytes / unit, to the nearest whole number, a half to the even one.
qint64 RoundedQuotient(qint64 bytes, qint64 unit)
{
    const qint64 quotient = bytes / unit;
    const qint64 remainder = bytes % unit;
    if (remainder * 2 > unit || (remainder * 2 == unit && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

} // namespace

QString SizeInWords(qint64 bytes)
{
    if (bytes >= 1000000)
        return QString::number(RoundedQuotient(bytes, 1000000)) + QStringLiteral(" Megabytes");
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" Bytes");
    return QString::number(RoundedQuotient(bytes, 1000)) + QStringLiteral(" Kilobytes");
}

QString DccChatCaption(const QString &nick)
{
    return QStringLiteral("[") + nick + QStringLiteral("] DCC Chat");
}
