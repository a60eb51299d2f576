#include "text/Common.h"

#include <QRegularExpression>

QString PopToken(QString &text, const QString &separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0)
        return text;
    const QString token = text.left(at);
    text.remove(0, at + separator.size());
    return token;
}

int CountTokens(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return 1;
    return int(text.count(separator)) + 1;
}

QString FileNameOf(const QString &path)
{
    const qsizetype lastSeparator = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char(' '))
        --end;
    const qsizetype start = lastSeparator + 1;
    return start < end ? path.mid(start, end - start) : QString();
}

namespace {
// Division rounding towards minus infinity, as the address arithmetic needs for negative numbers.
qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

QString NumberToDotted(const QString &text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    const QString number = text.trimmed();
    if (!wholeNumber.match(number).hasMatch())
        return QString();
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    if (!ok)
        return QString();
    const qint64 high = FloorDiv(n, 65536);
    const qint64 part1 = FloorDiv(high, 256);
    const qint64 part2 = high - 256 * part1;
    const qint64 low = n - 65536 * high;
    const qint64 part3 = FloorDiv(low, 256);
    const qint64 part4 = low - 256 * part3;
    return QStringLiteral("%1.%2.%3.%4").arg(part1).arg(part2).arg(part3).arg(part4);
}

namespace {
// The value of the leading digits of an address part, blanks skipped; -1 when above 255.
int AddressPartValue(QStringView part)
{
    int value = 0;
    for (const QChar c : part) {
        if (c == QLatin1Char(' '))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > 255)
            return -1;
    }
    return value;
}
} // namespace

QString DottedToNumber(const QString &text)
{
    quint32 address = 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int value = i < parts.size() ? AddressPartValue(parts.at(i)) : 0;
        if (value < 0)
            return QString();
        address = (address << 8) | quint32(value);
    }
    return QString::number(address);
}

bool NickKeyMatches(const QString &key, const QString &nick)
{
    return key.toLower() == nick.toLower();
}
