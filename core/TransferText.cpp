#include "core/TransferText.h"

#include <QLocale>

#include <algorithm>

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

QString AmountText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString DurationText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const QChar zero(u'0');
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}
