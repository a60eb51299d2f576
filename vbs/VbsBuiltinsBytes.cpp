// The byte functions (AscB, ChrB, LenB, LeftB, RightB, MidB, InStrB): a string seen as the bytes
// of its UTF-16 code units, low byte first. A result with an odd number of bytes gets a zero
// high byte in its last character.
#include "vbs/VbsBuiltins.h"

#include "vbs/VbsConvert.h"

#include <QByteArray>

namespace vbs {

namespace {

QByteArray bytesOf(const QString &s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QString stringOf(QByteArrayView bytes)
{
    QString out;
    out.reserve((bytes.size() + 1) / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const quint8 low = quint8(bytes[i]);
        const quint8 high = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0;
        out += QChar(char16_t(low | (high << 8)));
    }
    return out;
}

Value fnLenB(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::lng(qint32(toStr(a[0]).size() * 2));
}

Value fnAscB(Interp &, const Args &a)
{
    if (a[0].isNull()) raise(err::InvalidNull);
    const QString s = toStr(a[0]);
    if (s.isEmpty()) raise(err::InvalidCall);
    return Value::integer(qint16(s[0].unicode() & 0xff));
}

Value fnChrB(Interp &, const Args &a)
{
    const qint32 n = toLong(a[0]);
    if (n < 0 || n > 255) raise(err::InvalidCall);
    return Value::str(QString(QChar(char16_t(n))));
}

Value fnLeftB(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 1);
    if (a[0].isNull()) return Value::null();
    const QByteArray bytes = bytesOf(toStr(a[0]));
    return Value::str(stringOf(QByteArrayView(bytes).first(std::min<qsizetype>(n, bytes.size()))));
}

Value fnRightB(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 1);
    if (a[0].isNull()) return Value::null();
    const QByteArray bytes = bytesOf(toStr(a[0]));
    return Value::str(stringOf(QByteArrayView(bytes).last(std::min<qsizetype>(n, bytes.size()))));
}

Value fnMidB(Interp &, const Args &a)
{
    const qint32 start = toLong(a[1]);
    if (start < 1) raise(err::InvalidCall);
    const qint32 len = a.has(2) ? countArg(a, 2) : -1;
    if (a[0].isNull()) return Value::null();
    const QByteArray bytes = bytesOf(toStr(a[0]));
    if (start > bytes.size()) return Value::str(QString());
    return Value::str(stringOf(len < 0 ? bytes.mid(start - 1) : bytes.mid(start - 1, len)));
}

Value fnInStrB(Interp &, const Args &a)
{
    // InStrB([start,] string1, string2[, compare]): positions count bytes.
    const int base = a.count() >= 3 ? 1 : 0;
    const qint32 start = inStrStart(a);
    compareArg(a, base + 2);
    if (a[base].isNull() || a[base + 1].isNull()) return Value::null();
    const QByteArray s = bytesOf(toStr(a[base])), find = bytesOf(toStr(a[base + 1]));
    if (s.isEmpty()) return Value::lng(0);
    if (find.isEmpty()) return Value::lng(start);
    if (start > s.size()) return Value::lng(0);
    return Value::lng(qint32(s.indexOf(find, start - 1) + 1));
}

} // namespace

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
