// Conversions, type tests, maths and number formats.
#include "vbs/VbsBuiltins.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsOps.h"

#include <QDateTime>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vbs {

namespace {

Value checkedDouble(double d)
{
    if (!std::isfinite(d)) raise(err::Overflow);
    return Value::dbl(d);
}

Value fnCStr(Interp &, const Args &a) { return Value::str(toStr(scalar(a[0]))); }
Value fnCInt(Interp &, const Args &a) { return Value::integer(toInteger(scalar(a[0]))); }
Value fnCLng(Interp &, const Args &a) { return Value::lng(toLong(scalar(a[0]))); }
Value fnCByte(Interp &, const Args &a) { return Value::byte(toByte(scalar(a[0]))); }
Value fnCDbl(Interp &, const Args &a) { return Value::dbl(toDouble(a[0])); }
Value fnCBool(Interp &, const Args &a) { return Value::boolean(toBool(a[0])); }
Value fnCDate(Interp &, const Args &a) { return Value::date(toDate(a[0])); }

Value fnCSng(Interp &, const Args &a)
{
    const double d = toDouble(a[0]);
    if (std::fabs(d) > FLT_MAX) raise(err::Overflow);
    return Value::single(float(d));
}

Value fnCCur(Interp &, const Args &a)
{
    const double d = toDouble(a[0]);
    if (std::fabs(d) > 922337203685477.0) raise(err::Overflow);
    return Value::currency(roundHalfEven(d * 10000.0) / 10000.0);
}

// Int and Fix keep whole-number types and work on the rest as Double.
Value wholePart(const Value &v0, bool floorIt)
{
    const Value v = scalar(v0);
    switch (v.type()) {
    case VT::Null: return Value::null();
    case VT::Empty: return Value::integer(0);
    case VT::Boolean: return Value::integer(v.asBool() ? -1 : 0);
    case VT::Integer: case VT::Long: case VT::Byte: return v;
    case VT::Single: return Value::single(floorIt ? std::floor(v.asSingle()) : std::trunc(v.asSingle()));
    case VT::Date: return Value::date(floorIt ? std::floor(v.asDouble()) : std::trunc(v.asDouble()));
    default: {
        const double d = toDouble(v);
        return Value::dbl(floorIt ? std::floor(d) : std::trunc(d));
    }
    }
}

Value fnInt(Interp &, const Args &a) { return wholePart(a[0], true); }
Value fnFix(Interp &, const Args &a) { return wholePart(a[0], false); }

QString radix(const Value &v0, int base)
{
    const Value v = scalar(v0);
    const qint32 n = toLong(v);
    const bool sixteenBit = (v.type() == VT::Integer || v.type() == VT::Byte || v.type() == VT::Boolean || v.type() == VT::Empty);
    const quint32 bits = sixteenBit ? quint32(quint16(qint16(n))) : quint32(n);
    return QString::number(bits, base).toUpper();
}

Value fnHex(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(radix(a[0], 16)); }
Value fnOct(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(radix(a[0], 8)); }

Value fnIsNumeric(Interp &, const Args &a)
{
    const Value &v = a[0];
    switch (v.type()) {
    case VT::Empty: case VT::Integer: case VT::Long: case VT::Single: case VT::Double: case VT::Currency:
    case VT::Boolean: case VT::Byte:
        return Value::boolean(true);
    case VT::String: {
        double d;
        return Value::boolean(parseNumber(v.asString(), d));
    }
    default:
        return Value::boolean(false);
    }
}

Value fnIsEmpty(Interp &, const Args &a) { return Value::boolean(a[0].isEmpty()); }
Value fnIsNull(Interp &, const Args &a) { return Value::boolean(a[0].isNull()); }
Value fnIsArray(Interp &, const Args &a) { return Value::boolean(a[0].isArray()); }
Value fnIsObject(Interp &, const Args &a) { return Value::boolean(a[0].isObject()); }

Value fnIsDate(Interp &, const Args &a)
{
    const Value &v = a[0];
    if (v.type() == VT::Date) return Value::boolean(true);
    if (!v.isString()) return Value::boolean(false);
    double d;
    return Value::boolean(parseDate(v.asString(), d));
}

Value fnTypeName(Interp &, const Args &a) { return Value::str(typeName(a[0])); }
Value fnVarType(Interp &, const Args &a) { return Value::integer(qint16(varType(a[0]))); }

Value fnAbs(Interp &, const Args &a)
{
    const Value v = scalar(a[0]);
    switch (v.type()) {
    case VT::Null: return Value::null();
    case VT::Empty: return Value::integer(0);
    case VT::Integer: case VT::Byte: case VT::Boolean: {
        const qint32 n = std::abs(toLong(v));
        return n > 32767 ? Value::lng(n) : Value::integer(qint16(n));
    }
    case VT::Long: {
        const qint64 n = std::abs(qint64(v.asInt32()));
        return n > INT32_MAX ? Value::dbl(double(n)) : Value::lng(qint32(n));
    }
    case VT::Single: return Value::single(std::fabs(v.asSingle()));
    default: return Value::dbl(std::fabs(toDouble(v)));
    }
}

Value fnSgn(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const double d = toDouble(a[0]);
    return Value::integer(qint16(d > 0 ? 1 : d < 0 ? -1 : 0));
}

Value fnSqr(Interp &, const Args &a)
{
    const double d = toDouble(a[0]);
    if (d < 0) raise(err::InvalidCall);
    return Value::dbl(std::sqrt(d));
}

Value fnExp(Interp &, const Args &a) { return checkedDouble(std::exp(toDouble(a[0]))); }

Value fnLog(Interp &, const Args &a)
{
    const double d = toDouble(a[0]);
    if (d <= 0) raise(err::InvalidCall);
    return Value::dbl(std::log(d));
}

Value fnSin(Interp &, const Args &a) { return checkedDouble(std::sin(toDouble(a[0]))); }
Value fnCos(Interp &, const Args &a) { return checkedDouble(std::cos(toDouble(a[0]))); }
Value fnTan(Interp &, const Args &a) { return checkedDouble(std::tan(toDouble(a[0]))); }
Value fnAtn(Interp &, const Args &a) { return checkedDouble(std::atan(toDouble(a[0]))); }

// Rnd: VBScript's 24-bit linear congruential generator.
constexpr quint32 RndModulus = 1u << 24;

Value fnRnd(Interp &in, const Args &a)
{
    quint32 state = quint32(in.rndState);
    if (a.has(0)) {
        const double n = toDouble(a[0]);
        if (n == 0)
            return Value::single(float(in.lastRnd));
        if (n < 0) {
            const float f = float(n);
            quint32 bits;
            std::memcpy(&bits, &f, sizeof bits);
            state = (bits + (bits >> 24)) & (RndModulus - 1);
        }
    }
    state = quint32((quint64(state) * 1140671485u + 12820163u) % RndModulus);
    in.rndState = state;
    in.lastRnd = double(state) / RndModulus;
    return Value::single(float(in.lastRnd));
}

Value fnRandomize(Interp &in, const Args &a)
{
    double seed;
    if (a.has(0)) {
        seed = toDouble(a[0]);
    } else {
        seed = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    }
    quint64 bits;
    std::memcpy(&bits, &seed, sizeof bits);
    const quint32 mixed = quint32(bits >> 32) ^ quint32(bits);
    in.rndState = double(((mixed & 0xffff) << 8 ^ (mixed >> 16)) & (RndModulus - 1));
    return Value();
}

Value fnRound(Interp &, const Args &a)
{
    const Value v = scalar(a[0]);
    if (v.isNull()) return Value::null();
    const qint32 digits = a.has(1) ? toLong(a[1]) : 0;
    if (digits < 0) raise(err::InvalidCall);
    switch (v.type()) {
    case VT::Integer: case VT::Long: case VT::Byte: return v;
    case VT::Boolean: return Value::integer(v.asBool() ? -1 : 0);
    case VT::Empty: return Value::integer(0);
    default: break;
    }
    const double scale = std::pow(10.0, std::min(digits, 22));
    const double scaled = toDouble(v) * scale;
    // A value that is a half in decimal but not quite in binary (2.675) still counts as a half.
    const double below = std::floor(scaled);
    double r = std::fabs(scaled - below - 0.5) < 1e-9 ? (std::fmod(below, 2.0) == 0 ? below : below + 1)
                                                       : std::nearbyint(scaled);
    r /= scale;
    if (v.type() == VT::Single) return Value::single(float(r));
    return Value::dbl(r);
}

// |d| with the given decimals, a half rounded away from zero on its 15 significant decimal
// digits (1.005 to two places is 1.01, 1234.5 to none is 1235).
QString roundedDecimal(double d, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(d));
    const char *e = std::strchr(buf, 'e');
    if (!e) return QString::number(std::fabs(d), 'f', decimals); // inf or nan
    const int exponent = std::atoi(e + 1);
    std::string digits;
    for (const char *c = buf; c < e; ++c)
        if (*c >= '0' && *c <= '9') digits += *c;
    // digits[i] stands for 10^(exponent - i): keep those down to 10^-decimals.
    const int keep = exponent + 1 + decimals;
    std::string kept;
    if (keep >= 0) {
        kept = keep <= int(digits.size()) ? digits.substr(0, size_t(keep)) : digits + std::string(size_t(keep) - digits.size(), '0');
        const bool up = keep < int(digits.size()) && digits[size_t(keep)] >= '5';
        if (up) {
            int i = int(kept.size()) - 1;
            for (; i >= 0 && kept[size_t(i)] == '9'; --i) kept[size_t(i)] = '0';
            if (i >= 0) ++kept[size_t(i)];
            else kept.insert(kept.begin(), '1');
        }
    }
    // Pad with leading zeros so that there is at least one integer digit.
    if (int(kept.size()) < decimals + 1) kept.insert(0, size_t(decimals + 1) - kept.size(), '0');
    QString out = QString::fromLatin1(kept.data(), qsizetype(kept.size()) - decimals);
    if (decimals > 0)
        out += u'.' + QString::fromLatin1(kept.data() + kept.size() - size_t(decimals), decimals);
    return out;
}

// The digits of |d| with the given decimals, thousands grouped when asked.
QString formatFixed(double d, int decimals, bool leadingZero, bool group)
{
    QString s = roundedDecimal(d, decimals);
    qsizetype dot = s.indexOf(u'.');
    if (dot < 0) dot = s.size();
    if (group) {
        for (qsizetype i = dot - 3; i > 0; i -= 3)
            s.insert(i, u',');
    }
    if (!leadingZero && s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    return s;
}

// Whether formatted digits show anything but zeros (-0.001 with two places shows as 0.00).
bool showsNonZero(const QString &digits)
{
    return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// FormatNumber and its kin: (expression[, decimals[, leading digit[, parentheses[, grouping]]]]).
QString formatNumberArgs(const Args &a, double d, bool groupDefault)
{
    const qint32 decimals = a.has(1) ? toLong(a[1]) : -1;
    if (decimals < -1 || decimals > 99) raise(err::InvalidCall);
    auto tristate = [&](int i, bool def) {
        if (!a.has(i)) return def;
        const qint32 t = toLong(a[i]);
        return t == -2 ? def : t != 0;
    };
    const bool leading = tristate(2, true);
    const bool parens = tristate(3, false);
    const bool group = tristate(4, groupDefault);
    const int places = decimals == -1 ? 2 : decimals;
    QString body = formatFixed(d, places, leading, group);
    const bool negative = d < 0 && showsNonZero(body);
    if (!negative) return body;
    return parens ? u'(' + body + u')' : u'-' + body;
}

Value fnFormatNumber(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::str(formatNumberArgs(a, toDouble(a[0]), true));
}

Value fnFormatPercent(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::str(formatNumberArgs(a, toDouble(a[0]) * 100, true) + u'%');
}

Value fnFormatCurrency(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const double d = toDouble(a[0]);
    QString body = formatNumberArgs(a, std::fabs(d), true);
    const bool parens = !a.has(3) || toLong(a[3]) != 0;
    if (d < 0 && showsNonZero(body))
        return Value::str(parens ? QStringLiteral("($") + body + u')' : QStringLiteral("-$") + body);
    return Value::str(u'$' + body);
}

} // namespace

void addNumberBuiltins(BuiltinList &list)
{
    list.insert(list.end(), {
        {"CStr", 1, 1, fnCStr},
        {"CInt", 1, 1, fnCInt},
        {"CLng", 1, 1, fnCLng},
        {"CByte", 1, 1, fnCByte},
        {"CDbl", 1, 1, fnCDbl},
        {"CSng", 1, 1, fnCSng},
        {"CCur", 1, 1, fnCCur},
        {"CBool", 1, 1, fnCBool},
        {"CDate", 1, 1, fnCDate},
        {"Int", 1, 1, fnInt},
        {"Fix", 1, 1, fnFix},
        {"Hex", 1, 1, fnHex},
        {"Oct", 1, 1, fnOct},
        {"IsNumeric", 1, 1, fnIsNumeric},
        {"IsEmpty", 1, 1, fnIsEmpty},
        {"IsNull", 1, 1, fnIsNull},
        {"IsArray", 1, 1, fnIsArray},
        {"IsObject", 1, 1, fnIsObject},
        {"IsDate", 1, 1, fnIsDate},
        {"TypeName", 1, 1, fnTypeName},
        {"VarType", 1, 1, fnVarType},
        {"Abs", 1, 1, fnAbs},
        {"Sgn", 1, 1, fnSgn},
        {"Sqr", 1, 1, fnSqr},
        {"Exp", 1, 1, fnExp},
        {"Log", 1, 1, fnLog},
        {"Sin", 1, 1, fnSin},
        {"Cos", 1, 1, fnCos},
        {"Tan", 1, 1, fnTan},
        {"Atn", 1, 1, fnAtn},
        {"Rnd", 0, 1, fnRnd},
        {"Randomize", 0, 1, fnRandomize},
        {"Round", 1, 2, fnRound},
        {"FormatNumber", 1, 5, fnFormatNumber},
        {"FormatPercent", 1, 5, fnFormatPercent},
        {"FormatCurrency", 1, 5, fnFormatCurrency},
    });
}

} // namespace vbs
