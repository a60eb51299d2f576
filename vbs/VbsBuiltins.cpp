#include "vbs/VbsBuiltins.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsDictionary.h"
#include "vbs/VbsParser.h"
#include "vbs/VbsRegExp.h"

#include <QHash>

namespace vbs {

Value makeArray(std::vector<Value> items)
{
    auto *a = new ArrayData;
    a->upper = {qint32(items.size()) - 1};
    a->items = std::move(items);
    a->account();
    return Value::array(a);
}

Qt::CaseSensitivity compareArg(const Args &a, int index)
{
    if (!a.has(index)) return Qt::CaseSensitive;
    const qint32 mode = toLong(a[index]);
    if (mode < 0) raise(err::InvalidCall);
    return mode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

qint32 inStrStart(const Args &a)
{
    if (a.count() < 3)
        return 1;
    if (a[0].isNull()) raise(err::InvalidNull);
    const qint32 start = toLong(a[0]);
    if (start < 1) raise(err::InvalidCall);
    return start;
}

qint32 countArg(const Args &a, int index)
{
    const qint32 n = toLong(a[index]);
    if (n < 0) raise(err::InvalidCall);
    return n;
}

namespace {

const ArrayData &arrayArg(const Args &a, int index)
{
    if (!a[index].isArray()) raise(err::TypeMismatch);
    return *a[index].asArray();
}

int dimensionArg(const Args &a, const ArrayData &arr)
{
    const int dim = a.has(1) ? toLong(a[1]) : 1;
    if (dim < 1 || size_t(dim) > arr.upper.size()) raise(err::Subscript);
    return dim - 1;
}

Value fnArray(Interp &, const Args &a)
{
    std::vector<Value> items;
    items.reserve(size_t(a.count()));
    for (int i = 0; i < a.count(); ++i) items.push_back(a.has(i) ? a[i] : Value());
    return makeArray(std::move(items));
}

Value fnUBound(Interp &, const Args &a)
{
    const ArrayData &arr = arrayArg(a, 0);
    return Value::lng(arr.upper[size_t(dimensionArg(a, arr))]);
}

Value fnLBound(Interp &, const Args &a)
{
    dimensionArg(a, arrayArg(a, 0));
    return Value::lng(0);
}

Value fnMsgBox(Interp &in, const Args &a)
{
    if (!in.allowUI) raise(err::PermissionDenied);
    const QString prompt = toStrOrEmpty(a[0]);
    const int buttons = a.has(1) ? toLong(a[1]) : 0;
    const QString title = a.has(2) ? toStrOrEmpty(a[2]) : QString();
    Interp::UiPause pause(in);
    return Value::integer(qint16(in.msgBox ? in.msgBox(prompt, buttons, title) : 1));
}

Value fnInputBox(Interp &in, const Args &a)
{
    if (!in.allowUI) raise(err::PermissionDenied);
    const QString prompt = toStrOrEmpty(a[0]);
    const QString title = a.has(1) ? toStrOrEmpty(a[1]) : QString();
    const QString def = a.has(2) ? toStrOrEmpty(a[2]) : QString();
    Interp::UiPause pause(in);
    return Value::str(in.inputBox ? in.inputBox(prompt, title, def) : QString());
}

Value fnCreateObject(Interp &, const Args &a)
{
    const QString progId = toStr(a[0]).trimmed().toLower();
    if (progId == u"scripting.dictionary")
        return newDictionary();
    if (progId == u"vbscript.regexp")
        return newRegExp();
    raise(err::CannotCreate);
}

// Code given to Execute and Eval sees the caller's variables, ExecuteGlobal's only the globals;
// a syntax error in it is raised at the calling statement.
std::shared_ptr<Unit> parseGiven(const QString &code)
{
    try {
        return parseUnit(code);
    } catch (ScriptError &e) {
        raise(e.number, e.description);
    }
}

Value fnExecute(Interp &in, const Args &a)
{
    in.executeGiven(parseGiven(toStrOrEmpty(a[0])), true);
    return Value();
}

Value fnExecuteGlobal(Interp &in, const Args &a)
{
    in.executeGiven(parseGiven(toStrOrEmpty(a[0])), false);
    return Value();
}

Value fnEval(Interp &in, const Args &a)
{
    // The result goes to a global whose bracketed name no script can write.
    static const QString resultName = QStringLiteral(" eval result ");
    in.context()->declareGlobal(resultName);
    in.executeGiven(parseGiven(QStringLiteral("[") + resultName + QStringLiteral("] = ") + toStrOrEmpty(a[0])), true);
    Value *slot = in.context()->declareGlobal(resultName);
    Value result = std::move(*slot);
    slot->clear();
    return result;
}

// What GetRef returns: calling it (with arguments in parentheses or none) calls the procedure.
class ProcRef : public Object {
public:
    explicit ProcRef(const ProcDecl *proc) : m_proc(proc) {}
    QString typeName() const override { return QStringLiteral("Object"); }
    Value invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc, const Value *) override
    {
        if (!name.isEmpty() || access == Access::Let || access == Access::Set) raise(err::NoMember);
        return in.callProc(m_proc, nullptr, args, argc, nullptr);
    }

private:
    const ProcDecl *m_proc;
};

Value fnGetRef(Interp &in, const Args &a)
{
    const ProcDecl *proc = in.findProc(toStrOrEmpty(a[0]).toLower());
    if (!proc) raise(err::InvalidCall);
    return Value::object(new ProcRef(proc));
}

Value fnErr(Interp &in, const Args &) { return in.errValue(); }
Value fnScriptEngine(Interp &, const Args &) { return Value::str(QStringLiteral("VBScript")); }
Value fnMajor(Interp &, const Args &) { return Value::lng(5); }
Value fnMinor(Interp &, const Args &) { return Value::lng(8); }
Value fnBuild(Interp &, const Args &) { return Value::lng(16384); }
Value fnGetLocale(Interp &, const Args &) { return Value::lng(1033); }
Value fnSetLocale(Interp &, const Args &) { return Value::lng(1033); }

Value fnRGB(Interp &, const Args &a)
{
    auto part = [&](int i) {
        const qint32 v = toLong(a[i]);
        if (v < 0) raise(err::InvalidCall);
        return std::min(v, 255);
    };
    return Value::lng(part(0) + part(1) * 256 + part(2) * 65536);
}

const QHash<QString, const BuiltinDef *> &builtinTable()
{
    static BuiltinList list;
    static const QHash<QString, const BuiltinDef *> table = [] {
        addTextBuiltins(list);
        addByteBuiltins(list);
        addNumberBuiltins(list);
        addDateBuiltins(list);
        addSystemBuiltins(list);
        QHash<QString, const BuiltinDef *> t;
        for (const BuiltinDef &d : list) t.insert(QString::fromLatin1(d.name).toLower(), &d);
        return t;
    }();
    return table;
}

const QHash<QString, Value> &constantTable()
{
    static const QHash<QString, Value> table = [] {
        QHash<QString, Value> t;
        auto i = [&](const char *name, qint32 v) { t.insert(QString::fromLatin1(name).toLower(), Value::fitInteger(v)); };
        auto s = [&](const char *name, const QString &v) { t.insert(QString::fromLatin1(name).toLower(), Value::str(v)); };
        s("vbCrLf", QStringLiteral("\r\n"));
        s("vbNewLine", QStringLiteral("\r\n"));
        s("vbCr", QStringLiteral("\r"));
        s("vbLf", QStringLiteral("\n"));
        s("vbTab", QStringLiteral("\t"));
        s("vbNullString", QString());
        s("vbNullChar", QString(QChar(0)));
        s("vbBack", QString(QChar(8)));
        s("vbFormFeed", QString(QChar(12)));
        s("vbVerticalTab", QString(QChar(11)));
        i("vbOKOnly", 0); i("vbOKCancel", 1); i("vbAbortRetryIgnore", 2); i("vbYesNoCancel", 3);
        i("vbYesNo", 4); i("vbRetryCancel", 5); i("vbCritical", 16); i("vbQuestion", 32);
        i("vbExclamation", 48); i("vbInformation", 64); i("vbDefaultButton1", 0); i("vbDefaultButton2", 256);
        i("vbDefaultButton3", 512); i("vbDefaultButton4", 768); i("vbApplicationModal", 0); i("vbSystemModal", 4096);
        i("vbOK", 1); i("vbCancel", 2); i("vbAbort", 3); i("vbRetry", 4); i("vbIgnore", 5); i("vbYes", 6); i("vbNo", 7);
        i("vbBinaryCompare", 0); i("vbTextCompare", 1); i("vbDatabaseCompare", 2);
        i("vbUseSystemDayOfWeek", 0); i("vbSunday", 1); i("vbMonday", 2); i("vbTuesday", 3); i("vbWednesday", 4);
        i("vbThursday", 5); i("vbFriday", 6); i("vbSaturday", 7);
        i("vbUseSystem", 0); i("vbFirstJan1", 1); i("vbFirstFourDays", 2); i("vbFirstFullWeek", 3);
        i("vbGeneralDate", 0); i("vbLongDate", 1); i("vbShortDate", 2); i("vbLongTime", 3); i("vbShortTime", 4);
        i("vbEmpty", 0); i("vbNull", 1); i("vbInteger", 2); i("vbLong", 3); i("vbSingle", 4); i("vbDouble", 5);
        i("vbCurrency", 6); i("vbDate", 7); i("vbString", 8); i("vbObject", 9); i("vbError", 10); i("vbBoolean", 11);
        i("vbVariant", 12); i("vbDataObject", 13); i("vbDecimal", 14); i("vbByte", 17); i("vbArray", 8192);
        i("vbTrue", -1); i("vbFalse", 0); i("vbUseDefault", -2);
        i("vbObjectError", qint32(0x80040000u));
        i("vbBlack", 0); i("vbRed", 0xff); i("vbGreen", 0xff00); i("vbYellow", 0xffff); i("vbBlue", 0xff0000);
        i("vbMagenta", 0xff00ff); i("vbCyan", 0xffff00); i("vbWhite", 0xffffff);
        return t;
    }();
    return table;
}

} // namespace

void addSystemBuiltins(BuiltinList &list)
{
    list.insert(list.end(), {
        {"Array", 0, 1 << 20, fnArray},
        {"UBound", 1, 2, fnUBound},
        {"LBound", 1, 2, fnLBound},
        {"MsgBox", 1, 5, fnMsgBox},
        {"InputBox", 1, 7, fnInputBox},
        {"CreateObject", 1, 2, fnCreateObject},
        {"Err", 0, 0, fnErr},
        {"GetRef", 1, 1, fnGetRef},
        {"Execute", 1, 1, fnExecute},
        {"ExecuteGlobal", 1, 1, fnExecuteGlobal},
        {"Eval", 1, 1, fnEval},
        {"ScriptEngine", 0, 0, fnScriptEngine},
        {"ScriptEngineMajorVersion", 0, 0, fnMajor},
        {"ScriptEngineMinorVersion", 0, 0, fnMinor},
        {"ScriptEngineBuildVersion", 0, 0, fnBuild},
        {"GetLocale", 0, 0, fnGetLocale},
        {"SetLocale", 0, 1, fnSetLocale},
        {"RGB", 3, 3, fnRGB},
    });
}

const BuiltinDef *findBuiltin(const QString &lower)
{
    return builtinTable().value(lower, nullptr);
}

const Value *findConstant(const QString &lower)
{
    const auto &t = constantTable();
    auto it = t.constFind(lower);
    return it == t.constEnd() ? nullptr : &it.value();
}

} // namespace vbs
