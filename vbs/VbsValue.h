// The Variant value of the VBScript dialect: numbers are stored inline (no heap),
// strings as implicitly shared QString, objects and arrays as intrusive references.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vbs {

// Subtype codes are VBScript's VarType numbers; Ref is internal (a ByRef parameter slot).
enum class VT : quint16 {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
    String = 8, Object = 9, Error = 10, Boolean = 11, Byte = 17, Array = 8204, Ref = 0x7fff
};

class Value;
class Interp;

// Base of everything shared by reference. The last release() finalizes (a class's
// Class_Terminate) and deletes; deeply nested releases are queued so long chains never recurse.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted &) = delete;
    RefCounted &operator=(const RefCounted &) = delete;
    virtual ~RefCounted() = default;
    void retain() noexcept { ++m_refs; }
    void release() noexcept;
    int refCount() const noexcept { return m_refs; }

protected:
    // Runs once when the count reaches zero; the object may be retained again in it.
    virtual void finalize() {}

private:
    friend void destroyReleased(RefCounted *obj) noexcept;
    int m_refs = 0;
};

class Object;

// Multi-dimensional array, zero-based, stored with the first index varying fastest (as For Each
// visits it): the last dimension, the one ReDim Preserve may change, is the outermost.
struct ArrayData : RefCounted {
    std::vector<qint32> upper;    // upper bound of each dimension (-1 for an empty dimension)
    std::vector<Value> items;
    bool fixed = false;           // declared with sizes by Dim: ReDim refused
    ~ArrayData() override;        // defined below, where Value is complete (clang needs it)
};

class Value {
public:
    Value() noexcept : m_type(VT::Empty), m_oddByte(NoOddByte) { m_i64 = 0; }
    ~Value() { clear(); }
    Value(const Value &o) : m_type(VT::Empty), m_oddByte(NoOddByte) { copyFrom(o); }
    Value(Value &&o) noexcept : m_type(VT::Empty), m_oddByte(NoOddByte) { moveFrom(std::move(o)); }
    Value &operator=(const Value &o) { if (this != &o) { Value t(o); clear(); moveFrom(std::move(t)); } return *this; }
    Value &operator=(Value &&o) noexcept { if (this != &o) { clear(); moveFrom(std::move(o)); } return *this; }

    static Value null() { Value v; v.m_type = VT::Null; return v; }
    static Value boolean(bool b) { Value v; v.m_type = VT::Boolean; v.m_b = b; return v; }
    static Value integer(qint16 i) { Value v; v.m_type = VT::Integer; v.m_i16 = i; return v; }
    static Value lng(qint32 i) { Value v; v.m_type = VT::Long; v.m_i32 = i; return v; }
    static Value byte(quint8 i) { Value v; v.m_type = VT::Byte; v.m_u8 = i; return v; }
    static Value dbl(double d) { Value v; v.m_type = VT::Double; v.m_d = d; return v; }
    static Value single(float f) { Value v; v.m_type = VT::Single; v.m_f = f; return v; }
    static Value date(double d) { Value v; v.m_type = VT::Date; v.m_d = d; return v; }
    static Value currency(double d) { Value v; v.m_type = VT::Currency; v.m_d = d; return v; }
    static Value str(const QString &s) { Value v; v.m_type = VT::String; new (&v.m_s) QString(s); return v; }
    static Value str(QString &&s) { Value v; v.m_type = VT::String; new (&v.m_s) QString(std::move(s)); return v; }
    // A byte string of odd length (ChrB(65), LeftB(s, 3)): the characters, then one more byte.
    static Value oddBytes(QString &&s, quint8 last) { Value v = str(std::move(s)); v.m_oddByte = last; return v; }
    static Value object(Object *o);             // nullptr gives Nothing
    static Value nothing() { return object(nullptr); }
    static Value array(ArrayData *a);
    // An argument left out (f(1, , 3)): VBScript's "parameter not found" error value.
    static Value missing() { Value v; v.m_type = VT::Error; v.m_i32 = qint32(0x80020004u); return v; }
    static Value ref(Value *target) { Value v; v.m_type = VT::Ref; v.m_ref = target; return v; }
    // The smallest of Integer, Long, Double that holds n.
    static Value fitInteger(qint64 n);

    VT type() const noexcept { return m_type; }
    bool isEmpty() const noexcept { return m_type == VT::Empty; }
    bool isNull() const noexcept { return m_type == VT::Null; }
    bool isString() const noexcept { return m_type == VT::String; }
    bool isObject() const noexcept { return m_type == VT::Object; }
    bool isNothing() const noexcept { return m_type == VT::Object && !m_ptr; }
    bool isArray() const noexcept { return m_type == VT::Array; }
    bool isRef() const noexcept { return m_type == VT::Ref; }
    bool isMissing() const noexcept { return m_type == VT::Error; }
    bool isNumeric() const noexcept;            // Integer .. Double, Currency, Byte, Boolean, Date

    bool asBool() const noexcept { return m_b; }
    qint16 asInt16() const noexcept { return m_i16; }
    qint32 asInt32() const noexcept { return m_i32; }
    quint8 asByte() const noexcept { return m_u8; }
    float asSingle() const noexcept { return m_f; }
    double asDouble() const noexcept { return m_d; }
    const QString &asString() const noexcept { return m_s; }
    // The byte after the characters of a string of odd byte length, -1 for any other value.
    // Only the byte functions and concatenation see it; the string's characters are asString().
    int oddByte() const noexcept { return m_oddByte == NoOddByte ? -1 : int(m_oddByte); }
    QString &mutableString() noexcept { return m_s; }
    inline Object *asObject() const noexcept;
    ArrayData *asArray() const noexcept { return static_cast<ArrayData *>(m_ptr); }
    // Array data owned by this value alone, copied first when shared (arrays have value semantics).
    ArrayData *mutableArray();
    Value *refTarget() const noexcept { return m_ref; }
    // The value itself, or the variable a ByRef slot points at.
    Value &deref() noexcept { return m_type == VT::Ref ? *m_ref : *this; }
    const Value &deref() const noexcept { return m_type == VT::Ref ? *m_ref : *this; }

    void clear() noexcept
    {
        if (m_type == VT::String) m_s.~QString();
        else if ((m_type == VT::Object || m_type == VT::Array) && m_ptr) m_ptr->release();
        m_type = VT::Empty;
        m_oddByte = NoOddByte;
        m_i64 = 0;
    }

private:
    static constexpr quint16 NoOddByte = 0xffff;
    void copyFrom(const Value &o)
    {
        if (o.m_type == VT::String || o.m_type == VT::Object || o.m_type == VT::Array) {
            copyShared(o);
            return;
        }
        m_type = o.m_type;
        m_i64 = o.m_i64;
    }
    void moveFrom(Value &&o) noexcept
    {
        m_type = o.m_type;
        if (o.m_type == VT::String) {
            new (&m_s) QString(std::move(o.m_s));
            o.m_s.~QString();
            m_oddByte = o.m_oddByte;
            o.m_oddByte = NoOddByte;
        } else {
            m_i64 = o.m_i64;
        }
        o.m_type = VT::Empty;
        o.m_i64 = 0;
    }
    void copyShared(const Value &o);

    VT m_type;
    quint16 m_oddByte;   // strings: the odd final byte, NoOddByte when the length is even
    union {
        bool m_b;
        qint16 m_i16;
        qint32 m_i32;
        qint64 m_i64;
        quint8 m_u8;
        float m_f;
        double m_d;
        QString m_s;
        RefCounted *m_ptr;
        Value *m_ref;
    };
};

// Objects reachable from scripts: class instances, Dictionary, Err, host QObjects.
class Object : public RefCounted {
public:
    enum class Access { Get, Call, Let, Set };
    virtual QString typeName() const = 0;
    // name is the member's name in lower case, empty for the default member. For Let/Set, assigned
    // holds the new value. args point at the caller's values (ByRef parameters may write them).
    virtual Value invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc,
                         const Value *assigned) = 0;
    // What Is compares: host wrappers of the same QObject are the same object.
    virtual const void *identity() const { return this; }
    // Whether the default member gives a value without arguments (VarType shows its type).
    virtual bool hasDefaultValue() const { return false; }
    // For Each: fills out and returns true when the object is a collection.
    virtual bool enumerate(Interp &, std::vector<Value> &) { return false; }
    // Lets go of every value held (see ContainerRegistry).
    virtual void clearContents() {}
};

// The objects that hold other values (class instances, dictionaries) of one loaded piece of
// code: emptied when the code is forgotten, so that reference cycles are freed too.
struct ContainerRegistry {
    std::unordered_set<Object *> live;
};

inline Object *Value::asObject() const noexcept { return static_cast<Object *>(m_ptr); }
inline ArrayData::~ArrayData() = default;

} // namespace vbs
