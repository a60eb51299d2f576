// String functions. Null in gives Null out where VBScript does so.
#include "vbs/VbsBuiltins.h"

#include "vbs/VbsConvert.h"

namespace vbs {

namespace {

bool anyNull(const Args &a, int upTo)
{
    for (int i = 0; i < std::min(upTo, a.count()); ++i)
        if (a.has(i) && a[i].isNull()) return true;
    return false;
}

QString textOf(const Value &v) { return toStr(v); }

Value fnLen(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    return Value::lng(qint32(textOf(a[0]).size()));
}

Value fnLeft(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 1);
    if (a[0].isNull()) return Value::null();
    return Value::str(textOf(a[0]).left(n));
}

Value fnRight(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 1);
    if (a[0].isNull()) return Value::null();
    return Value::str(textOf(a[0]).right(n));
}

Value fnMid(Interp &, const Args &a)
{
    const qint32 start = toLong(a[1]);
    if (start < 1) raise(err::InvalidCall);
    const qint32 len = a.has(2) ? countArg(a, 2) : -1;
    if (a[0].isNull()) return Value::null();
    const QString s = textOf(a[0]);
    if (start > s.size()) return Value::str(QString());
    return Value::str(len < 0 ? s.mid(start - 1) : s.mid(start - 1, len));
}

Value fnInStr(Interp &, const Args &a)
{
    // InStr([start,] string1, string2[, compare])
    const int base = a.count() >= 3 ? 1 : 0;
    const qint32 start = inStrStart(a);
    const Qt::CaseSensitivity cs = compareArg(a, base + 2);
    if (a[base].isNull() || a[base + 1].isNull()) return Value::null();
    const QString s = textOf(a[base]), find = textOf(a[base + 1]);
    if (s.isEmpty()) return Value::lng(0);
    if (find.isEmpty()) return Value::lng(start);
    if (start > s.size()) return Value::lng(0);
    return Value::lng(qint32(s.indexOf(find, start - 1, cs) + 1));
}

Value fnInStrRev(Interp &, const Args &a)
{
    // InStrRev(string1, string2[, start[, compare]])
    const qint32 start = a.has(2) ? toLong(a[2]) : -1;
    if (start == 0 || start < -1) raise(err::InvalidCall);
    const Qt::CaseSensitivity cs = compareArg(a, 3);
    if (anyNull(a, 2)) return Value::null();
    const QString s = textOf(a[0]), find = textOf(a[1]);
    const qint32 from = start == -1 ? qint32(s.size()) : start;
    if (find.isEmpty()) return Value::lng(from > s.size() ? 0 : from);
    if (from > s.size()) return Value::lng(0);
    const qsizetype last = from - find.size();
    if (last < 0) return Value::lng(0);
    return Value::lng(qint32(s.lastIndexOf(find, last, cs) + 1));
}

Value fnReplace(Interp &, const Args &a)
{
    // Replace(expression, find, replacewith[, start[, count[, compare]]])
    if (anyNull(a, 3)) return Value::null();
    const qint32 start = a.has(3) ? toLong(a[3]) : 1;
    if (start < 1) raise(err::InvalidCall);
    const qint32 count = a.has(4) ? toLong(a[4]) : -1;
    if (count < -1) raise(err::InvalidCall);
    const Qt::CaseSensitivity cs = compareArg(a, 5);
    const QString s = textOf(a[0]).mid(start - 1);
    const QString find = textOf(a[1]), with = textOf(a[2]);
    if (find.isEmpty() || count == 0) return Value::str(s);
    QString out;
    qsizetype pos = 0;
    qint32 done = 0;
    while (count < 0 || done < count) {
        const qsizetype hit = s.indexOf(find, pos, cs);
        if (hit < 0) break;
        checkStringLength(out.size() + (hit - pos) + with.size());
        out += QStringView(s).mid(pos, hit - pos);
        out += with;
        pos = hit + find.size();
        ++done;
    }
    checkStringLength(out.size() + s.size() - pos);
    out += QStringView(s).mid(pos);
    return Value::str(std::move(out));
}

Value fnSplit(Interp &, const Args &a)
{
    // Split(expression[, delimiter[, count[, compare]]])
    if (a[0].isNull()) return Value::null();
    const QString s = textOf(a[0]);
    const QString delim = a.has(1) ? textOf(a[1]) : QStringLiteral(" ");
    const qint32 count = a.has(2) ? toLong(a[2]) : -1;
    if (count < -1) raise(err::InvalidCall);
    const Qt::CaseSensitivity cs = compareArg(a, 3);
    std::vector<Value> items;
    if (s.isEmpty() || count == 0) return makeArray(std::move(items));
    if (delim.isEmpty()) {
        items.push_back(Value::str(s));
        return makeArray(std::move(items));
    }
    qsizetype pos = 0;
    while (count < 0 || qint32(items.size()) < count - 1) {
        const qsizetype hit = s.indexOf(delim, pos, cs);
        if (hit < 0) break;
        if (items.size() == items.capacity()) { // about to grow: the element cap and the budget hold
            if (qsizetype(items.size()) >= MaxArrayItems) raise(err::OutOfMemory);
            memory::reserve(qint64(items.size()) * qint64(sizeof(Value)) * 2);
        }
        items.push_back(Value::str(s.mid(pos, hit - pos)));
        pos = hit + delim.size();
    }
    items.push_back(Value::str(s.mid(pos)));
    return makeArray(std::move(items));
}

Value fnJoin(Interp &, const Args &a)
{
    if (!a[0].isArray()) raise(err::TypeMismatch);
    const ArrayData &arr = *a[0].asArray();
    if (arr.upper.size() > 1) raise(err::TypeMismatch);
    const QString delim = a.has(1) ? toStrOrEmpty(a[1]) : QStringLiteral(" ");
    QString out;
    for (size_t i = 0; i < arr.items.size(); ++i) {
        const QString piece = toStrOrEmpty(arr.items[i]);
        checkStringLength(out.size() + piece.size() + delim.size());
        if (i) out += delim;
        out += piece;
    }
    return Value::str(std::move(out));
}

Value fnUCase(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(textOf(a[0]).toUpper()); }
Value fnLCase(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(textOf(a[0]).toLower()); }

QString trimSpaces(const QString &s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left) while (b < e && s[b] == u' ') ++b;
    if (right) while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

Value fnTrim(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(trimSpaces(textOf(a[0]), true, true)); }
Value fnLTrim(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(trimSpaces(textOf(a[0]), true, false)); }
Value fnRTrim(Interp &, const Args &a) { return a[0].isNull() ? Value::null() : Value::str(trimSpaces(textOf(a[0]), false, true)); }

Value fnSpace(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 0);
    checkStringLength(n);
    return Value::str(QString(n, u' '));
}

Value fnString(Interp &, const Args &a)
{
    const qint32 n = countArg(a, 0);
    if (a[1].isNull()) return Value::null();
    QChar c;
    if (a[1].isString()) {
        if (a[1].asString().isEmpty()) raise(err::InvalidCall);
        c = a[1].asString()[0];
    } else {
        c = QChar(char16_t(toLong(a[1]) & 0xff));
    }
    checkStringLength(n);
    return Value::str(QString(n, c));
}

Value fnStrReverse(Interp &, const Args &a)
{
    QString s = textOf(a[0]);
    std::reverse(s.begin(), s.end());
    return Value::str(std::move(s));
}

Value fnStrComp(Interp &, const Args &a)
{
    const Qt::CaseSensitivity cs = compareArg(a, 2);
    if (anyNull(a, 2)) return Value::null();
    const int c = textOf(a[0]).compare(textOf(a[1]), cs);
    return Value::integer(qint16(c < 0 ? -1 : c > 0 ? 1 : 0));
}

Value fnAsc(Interp &, const Args &a)
{
    if (a[0].isNull()) raise(err::InvalidNull);
    const QString s = textOf(a[0]);
    if (s.isEmpty()) raise(err::InvalidCall);
    return Value::fitInteger(s[0].unicode());
}

Value fnAscW(Interp &, const Args &a)
{
    if (a[0].isNull()) raise(err::InvalidNull);
    const QString s = textOf(a[0]);
    if (s.isEmpty()) raise(err::InvalidCall);
    return Value::integer(qint16(s[0].unicode()));
}

Value fnChr(Interp &, const Args &a)
{
    const qint32 n = toLong(a[0]);
    if (n < 0 || n > 65535) raise(err::InvalidCall);
    return Value::str(QString(QChar(char16_t(n))));
}

Value fnChrW(Interp &, const Args &a)
{
    const qint32 n = toLong(a[0]);
    if (n < -32768 || n > 65535) raise(err::InvalidCall);
    return Value::str(QString(QChar(char16_t(n & 0xffff))));
}

Value fnFilter(Interp &, const Args &a)
{
    // Filter(inputStrings, value[, include[, compare]])
    if (!a[0].isArray()) raise(err::TypeMismatch);
    if (a[1].isNull()) raise(err::InvalidNull);
    const QString match = textOf(a[1]);
    const bool include = a.has(2) ? toBool(a[2]) : true;
    const Qt::CaseSensitivity cs = compareArg(a, 3);
    std::vector<Value> out;
    for (const Value &item : a[0].asArray()->items) {
        const QString s = toStrOrEmpty(item);
        if (s.contains(match, cs) == include) out.push_back(Value::str(s));
    }
    return makeArray(std::move(out));
}

Value fnEscape(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const QString s = textOf(a[0]);
    QString out;
    for (QChar c : s) {
        checkStringLength(out.size() + 6);
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || QStringLiteral("@*_+-./").contains(c))
            out += c;
        else if (u < 256)
            out += QStringLiteral("%%1").arg(u, 2, 16, QChar(u'0')).toUpper();
        else
            out += QStringLiteral("%u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
    }
    checkStringLength(out.size());
    return Value::str(out);
}

Value fnUnescape(Interp &, const Args &a)
{
    if (a[0].isNull()) return Value::null();
    const QString s = textOf(a[0]);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        bool ok = false;
        if (s[i] == u'%' && i + 5 < s.size() && s[i + 1] == u'u') {
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) { out += QChar(char16_t(code)); i += 5; continue; }
        }
        if (s[i] == u'%' && i + 2 < s.size()) {
            const uint code = s.mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) { out += QChar(char16_t(code)); i += 2; continue; }
        }
        out += s[i];
    }
    return Value::str(out);
}

} // namespace

void assignMid(const Args &a, const Value &replacement)
{
    if (a.count() < 2 || a.count() > 3) raise(err::WrongArgs);
    if (a[0].isNull() || replacement.isNull()) raise(err::InvalidNull);
    const qint32 start = toLong(a[1]);
    const qint32 length = a.has(2) ? countArg(a, 2) : -1;
    QString s = textOf(a[0]);
    if (start < 1 || start > s.size()) raise(err::InvalidCall);
    const QString with = textOf(replacement);
    qsizetype n = std::min<qsizetype>(with.size(), s.size() - (start - 1));
    if (length >= 0) n = std::min<qsizetype>(n, length);
    s.replace(start - 1, n, with.left(n));
    a.v[0]->deref() = Value::str(std::move(s)); // the variable passed by reference
}

void addTextBuiltins(BuiltinList &list)
{
    list.insert(list.end(), {
        {"Len", 1, 1, fnLen},
        {"Left", 2, 2, fnLeft},
        {"Right", 2, 2, fnRight},
        {"Mid", 2, 3, fnMid},
        {"InStr", 2, 4, fnInStr},
        {"InStrRev", 2, 4, fnInStrRev},
        {"Replace", 3, 6, fnReplace},
        {"Split", 1, 4, fnSplit},
        {"Join", 1, 2, fnJoin},
        {"UCase", 1, 1, fnUCase},
        {"LCase", 1, 1, fnLCase},
        {"Trim", 1, 1, fnTrim},
        {"LTrim", 1, 1, fnLTrim},
        {"RTrim", 1, 1, fnRTrim},
        {"Space", 1, 1, fnSpace},
        {"String", 2, 2, fnString},
        {"StrReverse", 1, 1, fnStrReverse},
        {"StrComp", 2, 3, fnStrComp},
        {"Asc", 1, 1, fnAsc},
        {"AscW", 1, 1, fnAscW},
        {"Chr", 1, 1, fnChr},
        {"ChrW", 1, 1, fnChrW},
        {"Filter", 2, 4, fnFilter},
        {"Escape", 1, 1, fnEscape},
        {"Unescape", 1, 1, fnUnescape},
    });
}

} // namespace vbs
