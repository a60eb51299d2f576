// Dates: days since 30 December 1899 as VBScript keeps them, CDate, and dates as text.
#include "vbs/VbsConvert.h"

#include "vbs/VbsError.h"

#include <QRegularExpression>
#include <cmath>

namespace vbs {

double toDate(const Value &v)
{
    const Value &d = v.deref();
    double r;
    switch (d.type()) {
    case VT::Date:
        return d.asDouble();
    case VT::String:
        if (parseDate(d.asString(), r))
            return r;
        if (!parseNumber(d.asString(), r))
            raise(err::TypeMismatch);
        break;
    default:
        r = toDouble(d);
    }
    // Dates run from 1 January 100 to 31 December 9999.
    if (!(r >= -657434 && r < 2958466))
        raise(err::Overflow);
    return r;
}

namespace {
const QDate &epoch()
{
    static const QDate e(1899, 12, 30);
    return e;
}

}

QString formatTime(int secs)
{
    const int h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2:%3 %4").arg(h12).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

double dateFromParts(int year, int month, int day, double secondsOfDay)
{
    const qint64 days = epoch().daysTo(QDate(year, month, day));
    return double(days) + (days < 0 ? -1 : 1) * secondsOfDay / 86400.0;
}

double dateFromQt(const QDateTime &dt)
{
    return dateFromParts(dt.date().year(), dt.date().month(), dt.date().day(), dt.time().msecsSinceStartOfDay() / 1000);
}

QDate qDateOf(double d)
{
    if (!(std::fabs(d) < 1e7)) // outside any date a script can make
        return QDate();
    double days = std::trunc(d);
    // A time that rounds to midnight belongs to the next day.
    if (std::lround(std::fabs(d - days) * 86400.0) >= 86400)
        days += d < 0 ? -1 : 1;
    return epoch().addDays(qint64(days));
}

int secondsOfDayOf(double d)
{
    const long s = std::lround(std::fabs(d - std::trunc(d)) * 86400.0);
    return int(s % 86400);
}

QString formatDate(double d)
{
    const QDate date = qDateOf(d);
    const int secs = secondsOfDayOf(d);
    const QString dateText = QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
    if (secs == 0)
        return dateText;
    if (std::trunc(d) == 0 && date == epoch())
        return formatTime(secs);
    return dateText + u' ' + formatTime(secs);
}

namespace {
int monthFromName(const QString &word)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (w.startsWith(QLatin1String(names[i])))
            return i + 1;
    return 0;
}

int fullYear(int y, int digits)
{
    if (digits <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}
}

bool parseDate(const QString &text, double &out)
{
    static const QRegularExpression timeRe(
        QStringLiteral("(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM|A|P)?\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ampmOnlyRe(QStringLiteral("^(\\d{1,2})\\s*(AM|PM)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isoRe(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression usRe(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2,4})$"));
    static const QRegularExpression monthDayRe(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression dayMonRe(QStringLiteral("^(\\d{1,2})[-/ ]+([A-Za-z]+)[-/ ,]+(\\d{2,4})$"));
    static const QRegularExpression monDayRe(QStringLiteral("^([A-Za-z]+)[-/ ]+(\\d{1,2})[-/ ,]+(\\d{2,4})$"));
    static const QRegularExpression weekdayRe(QStringLiteral("^[A-Za-z]+,\\s*"));

    QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return false;
    double secs = 0;
    bool hasTime = false;
    const auto ampm = ampmOnlyRe.match(t);
    if (ampm.hasMatch()) {
        int h = ampm.captured(1).toInt();
        if (h < 1 || h > 12) return false;
        const bool pm = ampm.captured(2).toUpper().startsWith(u'P');
        h = h % 12 + (pm ? 12 : 0);
        out = h * 3600 / 86400.0;
        return true;
    }
    const auto tm = timeRe.match(t);
    if (tm.hasMatch()) {
        int h = tm.captured(1).toInt();
        const int m = tm.captured(2).toInt();
        const int s = tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt();
        const QString suffix = tm.captured(4).toUpper();
        if (!suffix.isEmpty()) {
            if (h < 1 || h > 12) return false;
            h = h % 12 + (suffix.startsWith(u'P') ? 12 : 0);
        }
        if (h > 23 || m > 59 || s > 59) return false;
        secs = h * 3600 + m * 60 + s;
        hasTime = true;
        t = (t.left(tm.capturedStart()) + t.mid(tm.capturedEnd())).trimmed();
    }
    if (t.isEmpty()) {
        if (!hasTime) return false;
        out = secs / 86400.0;
        return true;
    }
    t.remove(weekdayRe);
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m;
    if ((m = isoRe.match(t)).hasMatch()) {
        y = m.captured(1).toInt(); mo = m.captured(2).toInt(); d = m.captured(3).toInt();
    } else if ((m = usRe.match(t)).hasMatch()) {
        mo = m.captured(1).toInt(); d = m.captured(2).toInt();
        y = fullYear(m.captured(3).toInt(), int(m.captured(3).size()));
        if (mo > 12 && d <= 12) std::swap(mo, d);
    } else if ((m = monthDayRe.match(t)).hasMatch()) {
        mo = m.captured(1).toInt(); d = m.captured(2).toInt(); y = QDate::currentDate().year();
    } else if ((m = dayMonRe.match(t)).hasMatch()) {
        d = m.captured(1).toInt(); mo = monthFromName(m.captured(2));
        y = fullYear(m.captured(3).toInt(), int(m.captured(3).size()));
    } else if ((m = monDayRe.match(t)).hasMatch()) {
        mo = monthFromName(m.captured(1)); d = m.captured(2).toInt();
        y = fullYear(m.captured(3).toInt(), int(m.captured(3).size()));
    } else {
        return false;
    }
    if (!QDate(y, mo, d).isValid() || y < 100 || y > 9999)
        return false;
    out = dateFromParts(y, mo, d, secs);
    return true;
}

} // namespace vbs
