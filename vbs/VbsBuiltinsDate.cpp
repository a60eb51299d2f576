// Date and time functions over VBScript's Date (days since 30 December 1899 plus the time as a fraction).
#include "vbs/VbsBuiltins.h"

#include "vbs/VbsConvert.h"

#include <QDateTime>
#include <cmath>

namespace vbs {

namespace {

const char *const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const MonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};

// Seconds on one straight line (the Date encoding counts the time forwards even before 1899).
qint64 linearSeconds(double d)
{
    const QDate date = qDateOf(d);
    return QDate(1899, 12, 30).daysTo(date) * 86400 + secondsOfDayOf(d);
}

double fromLinearSeconds(qint64 s)
{
    qint64 days = s / 86400;
    qint64 secs = s % 86400;
    if (secs < 0) { secs += 86400; --days; }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    if (date.year() < 100 || date.year() > 9999) raise(err::InvalidCall);
    return dateFromParts(date.year(), date.month(), date.day(), double(secs));
}

double dateArg(const Args &a, int i) { return toDate(a[i]); }

int vbWeekday(const QDate &d) { return d.dayOfWeek() % 7 + 1; } // Sunday = 1

int firstDayArg(const Args &a, int i)
{
    const qint32 f = a.has(i) ? toLong(a[i]) : 1;
    if (f < 0 || f > 7) raise(err::InvalidCall);
    return f == 0 ? 1 : f;
}

Value fnNow(Interp &, const Args &) { return Value::date(dateFromQt(QDateTime::currentDateTime())); }

Value fnDate(Interp &, const Args &)
{
    const QDate d = QDate::currentDate();
    return Value::date(dateFromParts(d.year(), d.month(), d.day()));
}

Value fnTime(Interp &, const Args &)
{
    return Value::date(QTime::currentTime().msecsSinceStartOfDay() / 1000 / 86400.0);
}

Value fnTimer(Interp &, const Args &)
{
    return Value::single(float(QTime::currentTime().msecsSinceStartOfDay() / 1000.0));
}

template<int (*Part)(double)>
Value datePart(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::integer(qint16(Part(dateArg(a, 0))));
}

int yearOf(double d) { return qDateOf(d).year(); }
int monthOf(double d) { return qDateOf(d).month(); }
int dayOf(double d) { return qDateOf(d).day(); }
int hourOf(double d) { return secondsOfDayOf(d) / 3600; }
int minuteOf(double d) { return secondsOfDayOf(d) / 60 % 60; }
int secondOf(double d) { return secondsOfDayOf(d) % 60; }

Value fnWeekday(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const int first = firstDayArg(a, 1);
    return Value::integer(qint16((vbWeekday(qDateOf(dateArg(a, 0))) - first + 7) % 7 + 1));
}

Value fnWeekdayName(Interp &, const Args &a)
{
    const qint32 n = toLong(a[0]);
    if (n < 1 || n > 7) raise(err::InvalidCall);
    const bool abbreviate = a.has(1) && toBool(a[1]);
    const int first = firstDayArg(a, 2);
    const QString name = QString::fromLatin1(DayNames[(n - 1 + first - 1) % 7]);
    return Value::str(abbreviate ? name.left(3) : name);
}

Value fnMonthName(Interp &, const Args &a)
{
    const qint32 n = toLong(a[0]);
    if (n < 1 || n > 12) raise(err::InvalidCall);
    const QString name = QString::fromLatin1(MonthNames[n - 1]);
    return Value::str(a.has(1) && toBool(a[1]) ? name.left(3) : name);
}

int twoDigitYear(int y) { return y >= 0 && y < 30 ? 2000 + y : (y >= 30 && y < 100 ? 1900 + y : y); }

Value fnDateSerial(Interp &, const Args &a)
{
    const qint64 y = twoDigitYear(toLong(a[0]));
    const qint64 m = toLong(a[1]);
    const qint64 d = toLong(a[2]);
    const qint64 months = y * 12 + (m - 1);
    const qint64 year = months >= 0 ? months / 12 : (months - 11) / 12;
    const int month = int(months - year * 12) + 1;
    if (year < 100 || year > 9999) raise(err::InvalidCall);
    const double first = dateFromParts(int(year), month, 1);
    const double result = first + double(d - 1);
    if (result < -657434 || result > 2958465) raise(err::InvalidCall);
    return Value::date(result);
}

Value fnTimeSerial(Interp &, const Args &a)
{
    const qint64 secs = qint64(toLong(a[0])) * 3600 + qint64(toLong(a[1])) * 60 + toLong(a[2]);
    return Value::date(fromLinearSeconds(secs));
}

Value fnDateValue(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::date(std::trunc(dateArg(a, 0)));
}

Value fnTimeValue(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::date(secondsOfDayOf(dateArg(a, 0)) / 86400.0);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval intervalArg(const Value &v)
{
    const QString s = toStr(v).toLower();
    if (s == u"yyyy") return Interval::Year;
    if (s == u"q") return Interval::Quarter;
    if (s == u"m") return Interval::Month;
    if (s == u"y") return Interval::DayOfYear;
    if (s == u"d") return Interval::Day;
    if (s == u"w") return Interval::Weekday;
    if (s == u"ww") return Interval::Week;
    if (s == u"h") return Interval::Hour;
    if (s == u"n") return Interval::Minute;
    if (s == u"s") return Interval::Second;
    raise(err::InvalidCall);
}

Value fnDateAdd(Interp &, const Args &a)
{
    const Interval iv = intervalArg(a[0]);
    const double n = std::trunc(toDouble(a[1]));
    if (a[2].isNull()) return Value::null();
    const double d = dateArg(a, 2);
    if (std::fabs(n) > 4e9) raise(err::InvalidCall);
    if (iv <= Interval::Month && std::fabs(n) > 120000) raise(err::InvalidCall);
    const qint64 count = qint64(n);
    auto addMonths = [&](qint64 months) {
        const QDate base = qDateOf(d);
        const QDate moved = base.addMonths(int(months));
        if (!moved.isValid() || moved.year() < 100 || moved.year() > 9999) raise(err::InvalidCall);
        return Value::date(dateFromParts(moved.year(), moved.month(), moved.day(), secondsOfDayOf(d)));
    };
    switch (iv) {
    case Interval::Year: return addMonths(count * 12);
    case Interval::Quarter: return addMonths(count * 3);
    case Interval::Month: return addMonths(count);
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return Value::date(fromLinearSeconds(linearSeconds(d) + count * 86400));
    case Interval::Week: return Value::date(fromLinearSeconds(linearSeconds(d) + count * 7 * 86400));
    case Interval::Hour: return Value::date(fromLinearSeconds(linearSeconds(d) + count * 3600));
    case Interval::Minute: return Value::date(fromLinearSeconds(linearSeconds(d) + count * 60));
    case Interval::Second: return Value::date(fromLinearSeconds(linearSeconds(d) + count));
    }
    return Value();
}

qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Value fnDateDiff(Interp &, const Args &a)
{
    const Interval iv = intervalArg(a[0]);
    if (a[1].isNull() || a[2].isNull()) return Value::null();
    const double d1 = dateArg(a, 1), d2 = dateArg(a, 2);
    const QDate a1 = qDateOf(d1), a2 = qDateOf(d2);
    const qint64 s1 = linearSeconds(d1), s2 = linearSeconds(d2);
    const qint64 days = a1.daysTo(a2);
    qint64 r = 0;
    switch (iv) {
    case Interval::Year: r = a2.year() - a1.year(); break;
    case Interval::Quarter: r = (a2.year() * 4 + (a2.month() - 1) / 3) - (a1.year() * 4 + (a1.month() - 1) / 3); break;
    case Interval::Month: r = (a2.year() * 12 + a2.month()) - (a1.year() * 12 + a1.month()); break;
    case Interval::DayOfYear:
    case Interval::Day: r = days; break;
    case Interval::Weekday: r = days / 7; break;
    case Interval::Week: {
        const int first = firstDayArg(a, 3);
        auto weekStart = [first](const QDate &d) { return d.addDays(-((vbWeekday(d) - first + 7) % 7)); };
        r = weekStart(a1).daysTo(weekStart(a2)) / 7;
        break;
    }
    case Interval::Hour: r = floorDiv(s2, 3600) - floorDiv(s1, 3600); break;
    case Interval::Minute: r = floorDiv(s2, 60) - floorDiv(s1, 60); break;
    case Interval::Second: r = s2 - s1; break;
    }
    return r >= INT32_MIN && r <= INT32_MAX ? Value::lng(qint32(r)) : Value::dbl(double(r));
}

Value fnDatePart(Interp &, const Args &a)
{
    const Interval iv = intervalArg(a[0]);
    if (a[1].isNull()) return Value::null();
    const double d = dateArg(a, 1);
    const QDate date = qDateOf(d);
    const int first = firstDayArg(a, 2);
    int r = 0;
    switch (iv) {
    case Interval::Year: r = date.year(); break;
    case Interval::Quarter: r = (date.month() - 1) / 3 + 1; break;
    case Interval::Month: r = date.month(); break;
    case Interval::DayOfYear: r = date.dayOfYear(); break;
    case Interval::Day: r = date.day(); break;
    case Interval::Weekday: r = (vbWeekday(date) - first + 7) % 7 + 1; break;
    case Interval::Week: {
        const QDate jan1(date.year(), 1, 1);
        const int offset = (vbWeekday(jan1) - first + 7) % 7;
        r = (date.dayOfYear() - 1 + offset) / 7 + 1;
        break;
    }
    case Interval::Hour: r = hourOf(d); break;
    case Interval::Minute: r = minuteOf(d); break;
    case Interval::Second: r = secondOf(d); break;
    }
    return Value::integer(qint16(r));
}

Value fnFormatDateTime(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const double d = dateArg(a, 0);
    const qint32 format = a.has(1) ? toLong(a[1]) : 0;
    const QDate date = qDateOf(d);
    const int secs = secondsOfDayOf(d);
    switch (format) {
    case 0: return Value::str(formatDate(d));
    case 1:
        return Value::str(QStringLiteral("%1, %2 %3, %4").arg(QString::fromLatin1(DayNames[vbWeekday(date) - 1]),
                                                               QString::fromLatin1(MonthNames[date.month() - 1]))
                              .arg(date.day()).arg(date.year()));
    case 2: return Value::str(QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year()));
    case 3: return Value::str(formatTime(secs));
    case 4: return Value::str(QStringLiteral("%1:%2").arg(secs / 3600, 2, 10, QChar(u'0')).arg(secs / 60 % 60, 2, 10, QChar(u'0')));
    default: raise(err::InvalidCall);
    }
}

} // namespace

void addDateBuiltins(BuiltinList &list)
{
    list.insert(list.end(), {
        {"Now", 0, 0, fnNow},
        {"Date", 0, 0, fnDate},
        {"Time", 0, 0, fnTime},
        {"Timer", 0, 0, fnTimer},
        {"Year", 1, 1, datePart<yearOf>},
        {"Month", 1, 1, datePart<monthOf>},
        {"Day", 1, 1, datePart<dayOf>},
        {"Hour", 1, 1, datePart<hourOf>},
        {"Minute", 1, 1, datePart<minuteOf>},
        {"Second", 1, 1, datePart<secondOf>},
        {"Weekday", 1, 2, fnWeekday},
        {"WeekdayName", 1, 3, fnWeekdayName},
        {"MonthName", 1, 2, fnMonthName},
        {"DateSerial", 3, 3, fnDateSerial},
        {"TimeSerial", 3, 3, fnTimeSerial},
        {"DateValue", 1, 1, fnDateValue},
        {"TimeValue", 1, 1, fnTimeValue},
        {"DateAdd", 3, 3, fnDateAdd},
        {"DateDiff", 3, 5, fnDateDiff},
        {"DatePart", 2, 4, fnDatePart},
        {"FormatDateTime", 1, 2, fnFormatDateTime},
    });
}

} // namespace vbs
