#include "vbs/VbsConvert.h"

#include "vbs/VbsError.h"
#include "vbs/VbsInterp.h"

#include <cmath>
#include <cstdio>

namespace vbs {

void checkStringLength(qsizetype length)
{
    if (length > MaxStringLength)
        raise(err::OutOfStringSpace);
    memory::reserve(qint64(length) * 2);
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
