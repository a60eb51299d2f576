#include "vbs/VbsValue.h"

namespace vbs {

namespace {
// Objects are destroyed at once, as VBScript runs Class_Terminate when the last reference
// goes; past this nesting (long chains of objects) they wait in a queue instead of recursing.
constexpr int MaxNestedDestroy = 64;
thread_local std::vector<RefCounted *> t_pending;
thread_local int t_destroyDepth = 0;
}

void destroyReleased(RefCounted *obj) noexcept
{
    obj->retain(); // finalize sees a live object
    try {
        obj->finalize();
    } catch (...) {
    }
    if (obj->m_refs == 1)
        delete obj;
    else
        --obj->m_refs; // resurrected by its finalizer
}

void RefCounted::release() noexcept
{
    if (--m_refs > 0)
        return;
    if (t_destroyDepth >= MaxNestedDestroy) {
        t_pending.push_back(this);
        return;
    }
    ++t_destroyDepth;
    destroyReleased(this);
    if (t_destroyDepth == 1) {
        while (!t_pending.empty()) {
            RefCounted *next = t_pending.back();
            t_pending.pop_back();
            destroyReleased(next);
        }
    }
    --t_destroyDepth;
}

Value Value::object(Object *o)
{
    Value v;
    v.m_type = VT::Object;
    v.m_ptr = o;
    if (o) o->retain();
    return v;
}

Value Value::array(ArrayData *a)
{
    Value v;
    v.m_type = VT::Array;
    v.m_ptr = a;
    if (a) a->retain();
    return v;
}

Value Value::fitInteger(qint64 n)
{
    if (n >= -32768 && n <= 32767) return integer(qint16(n));
    if (n >= INT32_MIN && n <= INT32_MAX) return lng(qint32(n));
    return dbl(double(n));
}

bool Value::isNumeric() const noexcept
{
    switch (m_type) {
    case VT::Integer: case VT::Long: case VT::Single: case VT::Double: case VT::Currency:
    case VT::Date: case VT::Boolean: case VT::Byte:
        return true;
    default:
        return false;
    }
}

ArrayData *Value::mutableArray()
{
    auto *a = asArray();
    if (a && a->refCount() > 1) {
        auto *copy = new ArrayData;
        copy->upper = a->upper;
        copy->items = a->items;
        copy->fixed = a->fixed;
        copy->retain();
        a->release();
        m_ptr = copy;
        a = copy;
    }
    return a;
}

void Value::copyShared(const Value &o)
{
    m_type = o.m_type;
    if (o.m_type == VT::String) {
        new (&m_s) QString(o.m_s);
        m_oddByte = o.m_oddByte;
    } else {
        m_ptr = o.m_ptr;
        if (m_ptr) m_ptr->retain();
    }
}

} // namespace vbs
