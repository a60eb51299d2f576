#include "vbs/VbsHost.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsDictionary.h"
#include "vbs/VbsError.h"
#include "vbs/VbsInterp.h"

#include <QDateTime>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QStringList>
#include <cfloat>
#include <cmath>

namespace vbs {

namespace {

struct MetaMember {
    int property = -1;
    std::vector<int> methods; // overloads, by absolute method index
};
using MemberTable = QHash<QString, MetaMember>;

// Properties (QObject's objectName included) and public methods and slots of the class itself;
// QObject's own methods (deleteLater, ...) are not offered to scripts. A class may offer a method
// under another name with Q_CLASSINFO("ScriptMember", "ScriptName=cppName") (when the C++ name
// is taken by a C++-only overload set); scripts then see only the script name.
const MemberTable &membersOf(const QMetaObject *mo)
{
    static QHash<const QMetaObject *, MemberTable> cache;
    auto it = cache.find(mo);
    if (it != cache.end())
        return it.value();
    MemberTable table;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.isReadable())
            table[QString::fromLatin1(p.name()).toLower()].property = i;
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public)
            continue;
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        table[QString::fromLatin1(m.name()).toLower()].methods.push_back(i);
    }
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        const QMetaClassInfo info = mo->classInfo(i);
        if (qstrcmp(info.name(), "ScriptMember") != 0)
            continue;
        const QList<QByteArray> names = QByteArray(info.value()).split('=');
        if (names.size() != 2)
            continue;
        const QString cppName = QString::fromLatin1(names[1]).toLower();
        const auto found = table.constFind(cppName);
        if (found == table.constEnd())
            continue;
        const std::vector<int> methods = found->methods;
        table.remove(cppName);
        auto &target = table[QString::fromLatin1(names[0]).toLower()].methods;
        target.insert(target.end(), methods.begin(), methods.end());
    }
    return cache.insert(mo, table).value();
}

QVariant convertTo(const Value &v0, QMetaType t)
{
    const Value &v = v0.deref();
    switch (t.id()) {
    case QMetaType::QString: return v.isNull() ? QString() : toStr(v);
    case QMetaType::Bool: return toBool(v);
    case QMetaType::Int: return toLong(v);
    case QMetaType::UInt: {
        const double d = roundHalfEven(toDouble(v));
        if (!(d >= 0 && d <= 4294967295.0)) raise(err::Overflow);
        return uint(d);
    }
    case QMetaType::Short: return toInteger(v);
    case QMetaType::LongLong: {
        const double d = roundHalfEven(toDouble(v));
        if (!(std::fabs(d) < 9.2e18)) raise(err::Overflow);
        return qlonglong(d);
    }
    case QMetaType::Double: return toDouble(v);
    case QMetaType::Float: {
        const double d = toDouble(v);
        if (std::fabs(d) > FLT_MAX) raise(err::Overflow);
        return float(d);
    }
    case QMetaType::QByteArray: return toStrOrEmpty(v).toUtf8();
    case QMetaType::QVariant: return toQVariant(v);
    case QMetaType::QStringList: {
        if (!v.isArray()) return QStringList{toStr(v)};
        QStringList list;
        for (const Value &item : v.asArray()->items) list << toStrOrEmpty(item);
        return list;
    }
    case QMetaType::QVariantList: {
        if (!v.isArray()) raise(err::TypeMismatch);
        return toQVariant(v);
    }
    case QMetaType::QDateTime: {
        const double d = toDate(v);
        return QDateTime(qDateOf(d), QTime(0, 0).addSecs(secondsOfDayOf(d)));
    }
    default:
        break;
    }
    if (t.flags() & QMetaType::PointerToQObject) {
        QObject *o = hostObjectOf(v);
        if (o && t.metaObject() && !o->metaObject()->inherits(t.metaObject()))
            raise(err::TypeMismatch);
        QVariant r(t);
        *static_cast<QObject **>(r.data()) = o;
        return r;
    }
    QVariant q = toQVariant(v);
    if (q.convert(t))
        return q;
    raise(err::TypeMismatch);
}

class HostObject : public Object {
public:
    explicit HostObject(QObject *o) : m_obj(o) {}

    QString typeName() const override
    {
        if (!m_obj)
            return QStringLiteral("Object");
        // A class may keep the name scripts have always seen under a C++ name of its own.
        const QMetaObject *meta = m_obj->metaObject();
        const int info = meta->indexOfClassInfo("ScriptTypeName");
        return QString::fromLatin1(info >= 0 ? meta->classInfo(info).value() : meta->className());
    }

    const void *identity() const override { return m_obj ? static_cast<const void *>(m_obj.data()) : this; }

    QObject *object() const
    {
        if (!m_obj) raise(err::ObjectRequired);
        return m_obj.data();
    }

    // A host collection: the method its class names in Q_CLASSINFO("ScriptEnumerator", "method"),
    // else its _NewEnum method, returns the items as a list (QVariantList, QStringList ...).
    bool enumerate(Interp &in, std::vector<Value> &out) override
    {
        QObject *o = object();
        const QMetaObject *meta = o->metaObject();
        const int info = meta->indexOfClassInfo("ScriptEnumerator");
        const QString method = info >= 0 ? QString::fromLatin1(meta->classInfo(info).value()).toLower()
                                         : QStringLiteral("_newenum");
        if (!membersOf(meta).contains(method))
            return false;
        const Value items = invoke(in, method, Access::Call, nullptr, 0, nullptr);
        if (!items.isArray())
            return false;
        out = items.asArray()->items;
        return true;
    }

    Value invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc, const Value *assigned) override
    {
        QObject *o = object();
        const QMetaObject *mo = o->metaObject();
        const MemberTable &table = membersOf(mo);
        // The default member of a host object is its Item, as for collections (Arguments(0)).
        static const QString item = QStringLiteral("item");
        auto it = table.constFind(name.isEmpty() ? item : name);
        if (it == table.constEnd())
            raise(err::NoMember);
        const MetaMember &member = it.value();
        const bool write = access == Access::Let || access == Access::Set;
        if (member.property >= 0 && (write || member.methods.empty() || argc == 0)) {
            const QMetaProperty p = mo->property(member.property);
            if (write) {
                if (argc || !p.isWritable()) raise(err::NoMember);
                if (!p.write(o, convertTo(*assigned, p.metaType()))) raise(err::TypeMismatch);
                return Value();
            }
            const Value v = fromQVariant(p.read(o));
            return argc ? in.indexValue(v, args, argc) : v;
        }
        if (write || member.methods.empty())
            raise(err::NoMember);
        if (const int index = textListOverload(mo, name, member); index >= 0)
            return callWithTexts(o, mo->method(index), args, argc);
        for (int index : member.methods) {
            const QMetaMethod m = mo->method(index);
            if (m.parameterCount() == argc)
                return call(o, m, args, argc);
        }
        raise(err::WrongArgs);
    }

private:
    // A member named in Q_CLASSINFO("ScriptVarArgs", "Name ...") takes any number of arguments
    // through its overload with one QStringList parameter (WScript.Echo a, b, c, d).
    static int textListOverload(const QMetaObject *mo, const QString &name, const MetaMember &member)
    {
        const int info = mo->indexOfClassInfo("ScriptVarArgs");
        if (info < 0)
            return -1;
        const QStringList names = QString::fromLatin1(mo->classInfo(info).value()).toLower().split(u' ', Qt::SkipEmptyParts);
        if (!names.contains(name))
            return -1;
        for (int index : member.methods) {
            const QMetaMethod m = mo->method(index);
            if (m.parameterCount() == 1 && m.parameterMetaType(0).id() == QMetaType::QStringList)
                return index;
        }
        return -1;
    }

    static Value callWithTexts(QObject *o, const QMetaMethod &m, Value *const *args, int argc)
    {
        std::vector<Value> texts;
        texts.reserve(size_t(argc));
        for (int i = 0; i < argc; ++i) {
            const Value v = scalar(*args[i]);
            texts.push_back(Value::str(v.isNull() ? QStringLiteral("Null") : toStr(v)));
        }
        Value list = makeTextArray(std::move(texts));
        Value *ptr = &list;
        return call(o, m, &ptr, 1);
    }

    static Value makeTextArray(std::vector<Value> items)
    {
        auto *a = new ArrayData;
        a->upper = {qint32(items.size()) - 1};
        a->items = std::move(items);
        return Value::array(a);
    }

    static Value call(QObject *o, const QMetaMethod &m, Value *const *args, int argc)
    {
        std::vector<QVariant> holders(size_t(argc) + 1);
        std::vector<void *> argv(size_t(argc) + 1, nullptr);
        for (int i = 0; i < argc; ++i) {
            const QMetaType t = m.parameterMetaType(i);
            holders[size_t(i) + 1] = convertTo(*args[i], t);
            argv[size_t(i) + 1] = t.id() == QMetaType::QVariant ? static_cast<void *>(&holders[size_t(i) + 1])
                                                                 : holders[size_t(i) + 1].data();
        }
        const QMetaType rt = m.returnMetaType();
        const bool hasReturn = rt.isValid() && rt.id() != QMetaType::Void;
        QVariant &ret = holders[0];
        if (hasReturn) {
            if (rt.id() == QMetaType::QVariant) {
                argv[0] = &ret;
            } else {
                ret = QVariant(rt);
                argv[0] = ret.data();
            }
        }
        QMetaObject::metacall(o, QMetaObject::InvokeMetaMethod, m.methodIndex(), argv.data());
        return hasReturn ? fromQVariant(ret) : Value();
    }

    QPointer<QObject> m_obj;
};

} // namespace

Value wrapHostObject(QObject *obj)
{
    return Value::object(obj ? new HostObject(obj) : nullptr);
}

bool hostHasMember(const QMetaObject *meta, const QString &lower)
{
    return meta && membersOf(meta).contains(lower);
}

QStringList hostMemberNames(const QMetaObject *meta)
{
    QStringList names;
    const MemberTable &table = membersOf(meta);
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (!it->methods.empty() || it->property >= QObject::staticMetaObject.propertyCount())
            names.append(it.key());
    names.sort();
    return names;
}

QObject *hostObjectOf(const Value &v0)
{
    const Value &v = v0.deref();
    if (v.isNothing() || v.isEmpty()) return nullptr;
    if (v.isObject())
        if (auto *h = dynamic_cast<HostObject *>(v.asObject()))
            return h->object();
    raise(err::TypeMismatch);
}

namespace {
constexpr int MaxNestedArrays = 64; // deeper nesting converts to an invalid QVariant

QVariant toQVariantAt(const Value &v0, int depth)
{
    const Value &v = v0.deref();
    switch (v.type()) {
    case VT::Boolean: return v.asBool();
    case VT::Integer: return int(v.asInt16());
    case VT::Long: return v.asInt32();
    case VT::Byte: return int(v.asByte());
    case VT::Single: return double(v.asSingle());
    case VT::Double: case VT::Currency: return v.asDouble();
    case VT::Date: {
        const double d = v.asDouble();
        return QDateTime(qDateOf(d), QTime(0, 0).addSecs(secondsOfDayOf(d)));
    }
    case VT::String: return v.asString();
    case VT::Array: {
        if (depth >= MaxNestedArrays) return QVariant();
        QVariantList list;
        for (const Value &item : v.asArray()->items) list << toQVariantAt(item, depth + 1);
        return list;
    }
    case VT::Object:
        if (!v.asObject()) return QVariant::fromValue<QObject *>(nullptr);
        if (auto *h = dynamic_cast<HostObject *>(v.asObject()))
            return QVariant::fromValue<QObject *>(h->object());
        return QVariant();
    default:
        return QVariant();
    }
}
} // namespace

QVariant toQVariant(const Value &v)
{
    return toQVariantAt(v, 0);
}

Value fromQVariant(const QVariant &q)
{
    if (!q.isValid())
        return Value();
    const QMetaType t = q.metaType();
    switch (t.id()) {
    case QMetaType::Bool: return Value::boolean(q.toBool());
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return Value::lng(q.toInt());
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong: {
        const qlonglong n = q.toLongLong();
        if (t.id() == QMetaType::ULongLong && q.toULongLong() > quint64(INT64_MAX)) return Value::dbl(double(q.toULongLong()));
        return n >= INT32_MIN && n <= INT32_MAX ? Value::lng(qint32(n)) : Value::dbl(double(n));
    }
    case QMetaType::Double: case QMetaType::Float: return Value::dbl(q.toDouble());
    case QMetaType::QString: return Value::str(q.toString());
    case QMetaType::QChar: return Value::str(QString(q.toChar()));
    case QMetaType::QByteArray: return Value::str(QString::fromUtf8(q.toByteArray()));
    case QMetaType::QDateTime: return Value::date(dateFromQt(q.toDateTime()));
    case QMetaType::QDate: return Value::date(dateFromParts(q.toDate().year(), q.toDate().month(), q.toDate().day()));
    case QMetaType::QTime: return Value::date(q.toTime().msecsSinceStartOfDay() / 86400000.0);
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = q.toList();
        if (qsizetype(list.size()) > MaxArrayItems) raise(err::OutOfMemory);
        auto *a = new ArrayData;
        a->upper = {qint32(list.size()) - 1};
        a->items.reserve(size_t(list.size()));
        for (const QVariant &item : list) a->items.push_back(fromQVariant(item));
        return Value::array(a);
    }
    case QMetaType::QVariantMap: {
        std::vector<std::pair<Value, Value>> pairs;
        const QVariantMap map = q.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            pairs.emplace_back(Value::str(it.key()), fromQVariant(it.value()));
        return newDictionary(pairs);
    }
    case QMetaType::Nullptr: return Value::nothing();
    default:
        break;
    }
    if (t.flags() & QMetaType::PointerToQObject)
        return wrapHostObject(*static_cast<QObject *const *>(q.constData()));
    if (t == QMetaType::fromType<QObjectList>()) {
        std::vector<Value> items;
        for (QObject *o : q.value<QObjectList>()) items.push_back(wrapHostObject(o));
        auto *a = new ArrayData;
        a->upper = {qint32(items.size()) - 1};
        a->items = std::move(items);
        return Value::array(a);
    }
    if (t.flags() & QMetaType::IsEnumeration)
        return Value::lng(q.toInt());
    if (q.canConvert<QString>())
        return Value::str(q.toString());
    return Value();
}

} // namespace vbs
