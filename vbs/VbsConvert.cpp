#include "vbs/VbsConvert.h"

#include "vbs/VbsError.h"
#include "vbs/VbsInterp.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace vbs {

void checkStringLength(qsizetype length)
{
    if (length > MaxStringLength)
        raise(err::OutOfStringSpace);
}

Value scalar(const Value &v)
{
    const Value &d = v.deref();
    if (!d.isObject())
        return d;
    Object *o = d.asObject();
    if (!o)
        raise(err::ObjectNotSet);
    Interp *in = currentInterp();
    if (!in)
        raise(err::NoMember);
    Value r = o->invoke(*in, QString(), Object::Access::Get, nullptr, 0, nullptr);
    if (r.isObject())
        raise(err::TypeMismatch);
    return r;
}

double roundHalfEven(double d)
{
    return std::nearbyint(d); // the default rounding mode rounds halves to even
}

bool parseNumber(const QString &text, double &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.size() > 2 && t[0] == u'&') {
        const QChar kind = t[1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (!base)
            return false;
        bool ok = false;
        const qint64 n = t.mid(2).toLongLong(&ok, base);
        if (!ok || n > 0xffffffffLL)
            return false;
        out = n <= 0xffff && t.size() <= 6 ? double(qint16(quint16(n))) : double(qint32(quint32(n)));
        return true;
    }
    qsizetype i = 0;
    const qsizetype n = t.size();
    QByteArray ascii;
    ascii.reserve(n);
    if (t[i] == u'+' || t[i] == u'-') {
        ascii += char(t[i].unicode());
        ++i;
        while (i < n && t[i] == u' ') ++i;
    }
    bool digits = false;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ascii += char(t[i].unicode()); ++i; digits = true; }
    if (i < n && t[i] == u'.') {
        ascii += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ascii += char(t[i].unicode()); ++i; digits = true; }
    }
    if (!digits)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) { ascii += char(t[i].unicode()); ++i; }
        bool expDigits = false;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ascii += char(t[i].unicode()); ++i; expDigits = true; }
        if (!expDigits)
            return false;
    }
    if (i != n)
        return false;
    return decimalToDouble(QString::fromLatin1(ascii), out);
}

bool decimalToDouble(const QString &text, double &out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    if (ok)
        return std::isfinite(out);
    // Qt refuses a number too small for a double; VBScript takes it as 0.
    const qsizetype e = text.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e < 0 || e + 1 >= text.size() || text[e + 1] != u'-')
        return false;
    const QString mantissa = text.left(e);
    mantissa.toDouble(&ok);
    if (!ok)
        return false;
    out = 0;
    return true;
}

double toDouble(const Value &v)
{
    const Value &d = v.deref();
    switch (d.type()) {
    case VT::Empty: return 0;
    case VT::Null: raise(err::InvalidNull);
    case VT::Boolean: return d.asBool() ? -1 : 0;
    case VT::Integer: return d.asInt16();
    case VT::Long: return d.asInt32();
    case VT::Byte: return d.asByte();
    case VT::Single: return d.asSingle();
    case VT::Double: case VT::Date: case VT::Currency: return d.asDouble();
    case VT::String: {
        double r;
        if (!parseNumber(d.asString(), r))
            raise(err::TypeMismatch);
        return r;
    }
    case VT::Object: return toDouble(scalar(d));
    default: raise(err::TypeMismatch);
    }
}

qint32 toLong(const Value &v)
{
    const Value &d = v.deref();
    switch (d.type()) {
    case VT::Integer: return d.asInt16();
    case VT::Long: return d.asInt32();
    case VT::Byte: return d.asByte();
    case VT::Boolean: return d.asBool() ? -1 : 0;
    case VT::Empty: return 0;
    default: {
        const double r = roundHalfEven(toDouble(d));
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            raise(err::Overflow);
        return qint32(r);
    }
    }
}

qint16 toInteger(const Value &v)
{
    const Value &d = v.deref();
    if (d.type() == VT::Integer)
        return d.asInt16();
    const double r = d.type() == VT::Long ? d.asInt32() : roundHalfEven(toDouble(d));
    if (!(r >= -32768 && r <= 32767))
        raise(err::Overflow);
    return qint16(r);
}

quint8 toByte(const Value &v)
{
    const double r = roundHalfEven(toDouble(v));
    if (!(r >= 0 && r <= 255))
        raise(err::Overflow);
    return quint8(r);
}

bool toBool(const Value &v)
{
    const Value &d = v.deref();
    switch (d.type()) {
    case VT::Boolean: return d.asBool();
    case VT::Empty: return false;
    case VT::Null: raise(err::InvalidNull);
    case VT::String: {
        const QString &s = d.asString();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s.compare(u"#true#", Qt::CaseInsensitive) == 0) return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s.compare(u"#false#", Qt::CaseInsensitive) == 0) return false;
        double r;
        if (!parseNumber(s, r))
            raise(err::TypeMismatch);
        return r != 0;
    }
    case VT::Object: return toBool(scalar(d));
    case VT::Array: raise(err::TypeMismatch);
    default: return toDouble(d) != 0;
    }
}

QString formatDouble(double d, int significantDigits)
{
    if (std::isnan(d)) return QStringLiteral("-1.#IND");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    if (d == 0) return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", significantDigits, d);
    return QString::fromLatin1(buf);
}

QString toStrOrEmpty(const Value &v)
{
    const Value &d = v.deref();
    return d.isNull() ? QString() : toStr(d);
}

QString toStr(const Value &v)
{
    const Value &d = v.deref();
    switch (d.type()) {
    case VT::String: return d.asString();
    case VT::Empty: return QString();
    case VT::Null: raise(err::InvalidNull);
    case VT::Boolean: return d.asBool() ? QStringLiteral("True") : QStringLiteral("False");
    case VT::Integer: return QString::number(d.asInt16());
    case VT::Long: return QString::number(d.asInt32());
    case VT::Byte: return QString::number(d.asByte());
    case VT::Single: return formatDouble(d.asSingle(), 7);
    case VT::Double: case VT::Currency: return formatDouble(d.asDouble());
    case VT::Date: return formatDate(d.asDouble());
    case VT::Object: return toStr(scalar(d));
    default: raise(err::TypeMismatch);
    }
}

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

QString typeName(const Value &v)
{
    const Value &d = v.deref();
    switch (d.type()) {
    case VT::Empty: return QStringLiteral("Empty");
    case VT::Null: return QStringLiteral("Null");
    case VT::Integer: return QStringLiteral("Integer");
    case VT::Long: return QStringLiteral("Long");
    case VT::Single: return QStringLiteral("Single");
    case VT::Double: return QStringLiteral("Double");
    case VT::Currency: return QStringLiteral("Currency");
    case VT::Date: return QStringLiteral("Date");
    case VT::String: return QStringLiteral("String");
    case VT::Boolean: return QStringLiteral("Boolean");
    case VT::Byte: return QStringLiteral("Byte");
    case VT::Error: return QStringLiteral("Error");
    case VT::Array: return QStringLiteral("Variant()");
    case VT::Object: return d.asObject() ? d.asObject()->typeName() : QStringLiteral("Nothing");
    default: return QStringLiteral("Unknown");
    }
}

int varType(const Value &v)
{
    const Value &d = v.deref();
    // An object with a default property has the type of that property's value.
    if (d.isObject() && d.asObject() && d.asObject()->hasDefaultValue()) {
        try {
            return varType(scalar(d));
        } catch (const ScriptError &) {
            return int(VT::Object);
        }
    }
    return int(d.type());
}

} // namespace vbs
