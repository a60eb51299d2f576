/*
 * Gives script values their reference counting and copying. A Value takes a reference when it
 * wraps or shares an object or array, and shared arrays are duplicated only before a write.
 * Dropping the last reference leads into a per-thread drain loop, so releases made during a
 * destruction are queued, not nested.
 */
#include "script/vbs/VbsValue.h"

namespace vbs {

namespace {
// Objects whose last reference went while another one was being destroyed.
thread_local std::vector<RefCounted *> t_pending;
thread_local bool t_draining = false;
}

// The temporary reference means a retain and release inside finalize moves the count from 1 to 2
// and back, never to zero, so the object is not queued twice. A count still above 1 afterwards
// means something kept it.
void drainReleases(RefCounted *first) noexcept
{
    auto destroyOne = [](RefCounted *obj) {
        obj->retain(); // finalize sees a live object
        try {
            obj->finalize();
        } catch (...) {
        }
        if (obj->m_refs == 1)
            delete obj;
        else
            --obj->m_refs; // resurrected by its finalizer
    };
    t_draining = true;
    destroyOne(first);
    while (!t_pending.empty()) {
        RefCounted *next = t_pending.back();
        t_pending.pop_back();
        destroyOne(next);
    }
    t_draining = false;
}

void RefCounted::release() noexcept
{
    if (--m_refs > 0)
        return;
    if (t_draining)
        t_pending.push_back(this);
    else
        drainReleases(this);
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
    // The narrowest type wins: 40000 becomes a Long, 3000000000 a Double.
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
        // Builds the string in raw storage, so no live string may be here on entry.
        new (&m_s) QString(o.m_s);
    } else {
        m_ptr = o.m_ptr;
        if (m_ptr) m_ptr->retain();
    }
}

} // namespace vbs
