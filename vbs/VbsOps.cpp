#include "vbs/VbsOps.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsError.h"

#include <cfloat>
#include <cmath>

namespace vbs {

namespace {

enum Rank : int { RByte, RInteger, RLong, RSingle, RDouble };

struct Num {
    int rank;
    qint64 i;    // for ranks up to RLong
    double d;    // for RSingle and RDouble (and always filled)
    bool isDate;
    bool isBool;
};

Num numOf(const Value &v)
{
    switch (v.type()) {
    case VT::Empty: return {RInteger, 0, 0, false, false};
    case VT::Boolean: return {RInteger, v.asBool() ? -1 : 0, v.asBool() ? -1.0 : 0.0, false, true};
    case VT::Byte: return {RByte, v.asByte(), double(v.asByte()), false, false};
    case VT::Integer: return {RInteger, v.asInt16(), double(v.asInt16()), false, false};
    case VT::Long: return {RLong, v.asInt32(), double(v.asInt32()), false, false};
    case VT::Single: return {RSingle, 0, double(v.asSingle()), false, false};
    case VT::Double: case VT::Currency: return {RDouble, 0, v.asDouble(), false, false};
    case VT::Date: return {RDouble, 0, v.asDouble(), true, false};
    case VT::String: return {RDouble, 0, toDouble(v), false, false};
    case VT::Object: return numOf(scalar(v));
    case VT::Ref: return numOf(v.deref());
    default: raise(err::TypeMismatch);
    }
}

Value fitFrom(int rank, qint64 n)
{
    if (rank == RByte && n >= 0 && n <= 255) return Value::byte(quint8(n));
    if (rank <= RInteger && n >= -32768 && n <= 32767) return Value::integer(qint16(n));
    if (rank <= RLong && n >= INT32_MIN && n <= INT32_MAX) return Value::lng(qint32(n));
    return Value::dbl(double(n));
}

Value floatResult(int rank, double r)
{
    if (!std::isfinite(r))
        raise(err::Overflow);
    if (rank == RSingle && std::fabs(r) <= FLT_MAX)
        return Value::single(float(r));
    return Value::dbl(r);
}

// Dates run from 1 January 100 to 31 December 9999.
Value checkedDate(double d)
{
    if (!(d >= -657434.0 && d < 2958466.0))
        raise(err::Overflow);
    return Value::date(d);
}

// Operand of \ and Mod: rounded to a whole number within the Long range.
qint64 wholeOf(const Num &n)
{
    if (n.rank <= RLong)
        return n.i;
    const double r = roundHalfEven(n.d);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        raise(err::Overflow);
    return qint64(r);
}

} // namespace

Value arith(BinOp op, const Value &av, const Value &bv)
{
    const Value &a0 = av.deref(), &b0 = bv.deref();
    if (a0.isNull() || b0.isNull())
        return Value::null();
    if (op == BinOp::Add) {
        if (a0.isString() && (b0.isString() || b0.isEmpty()))
            return concat(a0, b0);
        if (b0.isString() && a0.isEmpty())
            return b0;
    }
    const Num a = numOf(a0), b = numOf(b0);
    const int rank = std::max(a.rank, b.rank);
    switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul: {
        Value r;
        if (rank <= RLong) {
            const qint64 n = op == BinOp::Add ? a.i + b.i : op == BinOp::Sub ? a.i - b.i : a.i * b.i;
            r = fitFrom(rank, n);
        } else {
            r = floatResult(rank, op == BinOp::Add ? a.d + b.d : op == BinOp::Sub ? a.d - b.d : a.d * b.d);
        }
        if (op != BinOp::Mul && (a.isDate || b.isDate) && !(op == BinOp::Sub && a.isDate && b.isDate))
            return checkedDate(toDouble(r));
        return r;
    }
    case BinOp::Div: {
        if (b.d == 0)
            raise(a.d == 0 ? err::Overflow : err::DivByZero);
        return floatResult(RDouble, a.d / b.d);
    }
    case BinOp::IntDiv:
    case BinOp::Mod: {
        const qint64 x = wholeOf(a), y = wholeOf(b);
        if (y == 0)
            raise(err::DivByZero);
        const int resultRank = rank > RLong ? RLong : rank;
        return fitFrom(resultRank, op == BinOp::IntDiv ? x / y : x % y);
    }
    case BinOp::Pow: {
        if ((a.d < 0 && b.d != std::trunc(b.d)) || (a.d == 0 && b.d < 0))
            raise(err::InvalidCall);
        return floatResult(RDouble, std::pow(a.d, b.d));
    }
    default:
        raise(err::Syntax);
    }
}

Value concat(const Value &av, const Value &bv)
{
    const Value &a = av.deref(), &b = bv.deref();
    if (a.isNull() && b.isNull())
        return Value::null();
    if (a.oddByte() >= 0 || b.oddByte() >= 0) { // byte strings join byte by byte
        const QByteArray left = a.isString() ? bytesOf(a) : bytesOf(Value::str(toStrOrEmpty(a)));
        const QByteArray right = b.isString() ? bytesOf(b) : bytesOf(Value::str(toStrOrEmpty(b)));
        checkStringLength((left.size() + right.size()) / 2);
        return byteString(left + right);
    }
    QString s = toStrOrEmpty(a);
    const QString t = toStrOrEmpty(b);
    checkStringLength(s.size() + t.size());
    s += t;
    return Value::str(std::move(s));
}

Value negate(const Value &av)
{
    const Value &a = av.deref();
    switch (a.type()) {
    case VT::Null: return Value::null();
    case VT::Date: return checkedDate(-a.asDouble());
    case VT::Single: return Value::single(-a.asSingle());
    case VT::Double: return Value::dbl(-a.asDouble());
    default: {
        const Num n = numOf(a);
        if (n.rank <= RLong)
            return fitFrom(std::max(n.rank, int(RInteger)), -n.i);
        return Value::dbl(-n.d);
    }
    }
}

namespace {

struct Bits {
    qint64 v;
    int rank;
    bool isBool;
};

Bits bitsOf(const Value &v)
{
    switch (v.type()) {
    case VT::Boolean: return {v.asBool() ? -1 : 0, RInteger, true};
    case VT::Empty: return {0, RInteger, false};
    case VT::Byte: return {v.asByte(), RByte, false};
    case VT::Integer: return {v.asInt16(), RInteger, false};
    case VT::Long: return {v.asInt32(), RLong, false};
    case VT::String: {
        const QString &s = v.asString();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0) return {-1, RInteger, true};
        if (s.compare(u"false", Qt::CaseInsensitive) == 0) return {0, RInteger, true};
        // The literal forms CBool reads are the numbers -1 and 0 here (Not "#TRUE#" is 0).
        if (s.compare(u"#true#", Qt::CaseInsensitive) == 0) return {-1, RLong, false};
        if (s.compare(u"#false#", Qt::CaseInsensitive) == 0) return {0, RLong, false};
        return {toLong(v), RLong, false};
    }
    case VT::Object: return bitsOf(scalar(v));
    default: return {toLong(v), RLong, false};
    }
}

Value bitsResult(const Bits &a, const Bits &b, qint64 r)
{
    if (a.isBool && b.isBool)
        return Value::boolean(r != 0);
    const int rank = std::max(a.rank, b.rank);
    if (rank == RByte) return Value::byte(quint8(r & 0xff));
    if (rank == RInteger) return Value::integer(qint16(r));
    return Value::lng(qint32(r));
}

Value sameKind(const Bits &like, qint64 r)
{
    if (like.isBool) return Value::boolean(r != 0);
    return bitsResult(like, like, r);
}

} // namespace

Value logical(BinOp op, const Value &av, const Value &bv)
{
    const Value a0 = scalar(av), b0 = scalar(bv);
    const bool an = a0.isNull(), bn = b0.isNull();
    if (an || bn) {
        if (an && bn)
            return Value::null();
        const Bits other = bitsOf(an ? b0 : a0);
        switch (op) {
        case BinOp::And: return other.v == 0 ? sameKind(other, 0) : Value::null();
        case BinOp::Or: return other.v == -1 ? sameKind(other, -1) : Value::null();
        case BinOp::Imp:
            if (an) return other.v == -1 ? sameKind(other, -1) : Value::null();
            return other.v == 0 ? sameKind(other, -1) : Value::null();
        default: return Value::null();
        }
    }
    const Bits a = bitsOf(a0), b = bitsOf(b0);
    qint64 r = 0;
    switch (op) {
    case BinOp::And: r = a.v & b.v; break;
    case BinOp::Or: r = a.v | b.v; break;
    case BinOp::Xor: r = a.v ^ b.v; break;
    case BinOp::Eqv: r = ~(a.v ^ b.v); break;
    case BinOp::Imp: r = ~a.v | b.v; break;
    default: raise(err::Syntax);
    }
    return bitsResult(a, b, r);
}

Value logicalNot(const Value &av)
{
    const Value a = scalar(av);
    if (a.isNull())
        return Value::null();
    const Bits b = bitsOf(a);
    return sameKind(b, ~b.v);
}

int compare(const Value &av, const Value &bv, bool aLiteral, bool bLiteral, bool textCompare)
{
    const Value a = scalar(av), b = scalar(bv);
    if (a.isNull() || b.isNull())
        return CompareNull;
    auto strCmp = [textCompare](const QString &x, const QString &y) {
        const int c = x.compare(y, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    auto numCmp = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
    const bool as = a.isString(), bs = b.isString();
    if (as && bs) return strCmp(a.asString(), b.asString());
    if (as && b.isEmpty()) return strCmp(a.asString(), QString());
    if (bs && a.isEmpty()) return strCmp(QString(), b.asString());
    if (!as && !bs) {
        if (a.isArray() || b.isArray()) raise(err::TypeMismatch);
        return numCmp(toDouble(a), toDouble(b));
    }
    // One string, one number.
    const Value &num = as ? b : a;
    const Value &text = as ? a : b;
    const bool numLiteral = as ? bLiteral : aLiteral;
    const bool textLiteral = as ? aLiteral : bLiteral;
    int c;
    if (numLiteral) {
        double parsed;
        if (!parseNumber(text.asString(), parsed))
            raise(err::TypeMismatch);
        c = numCmp(toDouble(num), parsed);
    } else if (textLiteral) {
        c = strCmp(toStr(num), text.asString());
    } else {
        c = -1; // a number sorts before a string
    }
    return as ? -c : c;
}

Value comparison(BinOp op, const Value &a, const Value &b, bool aLiteral, bool bLiteral)
{
    const int c = compare(a, b, aLiteral, bLiteral);
    if (c == CompareNull)
        return Value::null();
    switch (op) {
    case BinOp::Eq: return Value::boolean(c == 0);
    case BinOp::Ne: return Value::boolean(c != 0);
    case BinOp::Lt: return Value::boolean(c < 0);
    case BinOp::Le: return Value::boolean(c <= 0);
    case BinOp::Gt: return Value::boolean(c > 0);
    case BinOp::Ge: return Value::boolean(c >= 0);
    default: raise(err::Syntax);
    }
}

bool sameObject(const Value &av, const Value &bv)
{
    const Value &a = av.deref(), &b = bv.deref();
    if (!a.isObject() || !b.isObject())
        raise(err::ObjectRequired);
    const void *x = a.asObject() ? a.asObject()->identity() : nullptr;
    const void *y = b.asObject() ? b.asObject()->identity() : nullptr;
    return x == y;
}

} // namespace vbs
