// The byte functions (AscB, ChrB, LenB, LeftB, RightB, MidB, InStrB): a string seen as the bytes
// of its UTF-16 code units, low byte first. A result with an odd number of bytes keeps its last
// byte apart from its characters (see Value::oddByte), so LenB(ChrB(65)) is 1.
#include "vbs/VbsBuiltins.h"

#include "vbs/VbsConvert.h"

#include <QByteArray>

namespace vbs {

namespace {

// The byte string of a function's argument (its text, as CStr converts it).
QByteArray argBytes(const Value &v)
{
    return v.isString() ? bytesOf(v) : bytesOf(Value::str(toStr(v)));
}

Value fnLenB(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const Value &v = a[0];
    if (v.isString()) return Value::lng(qint32(v.asString().size() * 2 + (v.oddByte() >= 0 ? 1 : 0)));
    return Value::lng(qint32(toStr(v).size() * 2));
}

Value fnAscB(Interp &, const Args &a)
{
    if (a[0].isNull()) raise(err::InvalidNull);
    const QByteArray bytes = argBytes(a[0]);
    if (bytes.isEmpty()) raise(err::InvalidCall);
    return Value::integer(qint16(quint8(bytes[0])));
}

Value fnChrB(Interp &, const Args &a)
{
    const qint32 n = toLong(a[0]);
    if (n < 0 || n > 255) raise(err::InvalidCall);
    return Value::oddBytes(QString(), quint8(n));
}

Value fnLeftB(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 1);
    if (a[0].isNull()) return Value::null();
    const QByteArray bytes = argBytes(a[0]);
    return byteString(QByteArrayView(bytes).first(std::min<qsizetype>(n, bytes.size())));
}

Value fnRightB(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 1);
    if (a[0].isNull()) return Value::null();
    const QByteArray bytes = argBytes(a[0]);
    return byteString(QByteArrayView(bytes).last(std::min<qsizetype>(n, bytes.size())));
}

Value fnMidB(Interp &, const Args &a)
{
    const qint32 start = toLong(a[1]);
    if (start < 1) raise(err::InvalidCall);
    const qint32 len = a.has(2) ? countArg(a, 2) : -1;
    if (a[0].isNull()) return Value::null();
    const QByteArray bytes = argBytes(a[0]);
    if (start > bytes.size()) return Value::str(QString());
    return byteString(len < 0 ? bytes.mid(start - 1) : bytes.mid(start - 1, len));
}

Value fnInStrB(Interp &, const Args &a)
{
    // InStrB([start,] string1, string2[, compare]): positions count bytes.
    const int base = a.count() >= 3 ? 1 : 0;
    const qint32 start = inStrStart(a);
    compareArg(a, base + 2);
    if (a[base].isNull() || a[base + 1].isNull()) return Value::null();
    const QByteArray s = argBytes(a[base]), find = argBytes(a[base + 1]);
    if (s.isEmpty()) return Value::lng(0);
    if (find.isEmpty()) return Value::lng(start);
    if (start > s.size()) return Value::lng(0);
    return Value::lng(qint32(s.indexOf(find, start - 1) + 1));
}

} // namespace

QByteArray bytesOf(const Value &v)
{
    const QString &s = v.asString();
    QByteArray out;
    out.reserve(s.size() * 2 + 1);
    for (QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    if (v.oddByte() >= 0)
        out += char(v.oddByte());
    return out;
}

Value byteString(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size() / 2);
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    for (qsizetype i = 0; i < whole; i += 2)
        out += QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)));
    if (whole == bytes.size())
        return Value::str(std::move(out));
    return Value::oddBytes(std::move(out), quint8(bytes[whole]));
}

void addByteBuiltins(BuiltinList &list)
{
    list.insert(list.end(), {
        {"LenB", 1, 1, fnLenB},
        {"AscB", 1, 1, fnAscB},
        {"ChrB", 1, 1, fnChrB},
        {"LeftB", 2, 2, fnLeftB},
        {"RightB", 2, 2, fnRightB},
        {"MidB", 2, 3, fnMidB},
        {"InStrB", 2, 4, fnInStrB},
    });
}

} // namespace vbs
