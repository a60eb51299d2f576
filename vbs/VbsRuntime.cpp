// Run-time state around the interpreter: the loaded code's globals, call slots, the current
// interpreter and its stack limit, class instances and the Err object.
#include "vbs/VbsInterp.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsWatchdog.h"

#include <pthread.h>

#include <atomic>

namespace vbs {

namespace {
thread_local Interp *t_current = nullptr;
std::atomic<quint64> g_generation{1};

constexpr size_t StackReserve = 512 * 1024;        // left untouched below the limit
constexpr size_t MaxStackBudget = 6 * 1024 * 1024;
} // namespace

Interp *currentInterp() { return t_current; }

// ---------------------------------------------------------------- Context

Context::Context(Interp *in) : interp(in), generation(g_generation++) {}

Context::~Context()
{
    tearingDown = true;
    // Held first, emptied next, released last: objects in cycles go as well.
    std::vector<Value> held;
    held.reserve(containers->live.size());
    for (Object *o : containers->live) held.push_back(Value::object(o));
    for (Value &v : held) v.asObject()->clearContents();
    held.clear();
    for (Value &v : storage) v.clear();
    hosts.clear();
}

Value *Context::declareGlobal(const QString &lower)
{
    auto it = globals.constFind(lower);
    if (it != globals.constEnd())
        return it.value();
    storage.emplace_back();
    Value *slot = &storage.back();
    globals.insert(lower, slot);
    bump();
    return slot;
}

void Context::bump() { generation = g_generation++; }

// ---------------------------------------------------------------- SlotStack

Value *SlotStack::push(int count)
{
    if (m_chunks.empty() || m_chunks[m_current].size - m_chunks[m_current].used < count) {
        const size_t next = m_chunks.empty() || m_chunks[m_current].used == 0 ? m_current : m_current + 1;
        if (next >= m_chunks.size() || m_chunks[next].size < count) {
            const int size = std::max(ChunkSize, count);
            Chunk c{std::unique_ptr<Value[]>(new Value[size]), size, 0};
            m_chunks.insert(m_chunks.begin() + qsizetype(std::min(next, m_chunks.size())), std::move(c));
        }
        m_current = next;
    }
    Chunk &c = m_chunks[m_current];
    Value *p = &c.values[c.used];
    c.used += count;
    m_marks.emplace_back(m_current, count);
    return p;
}

void SlotStack::pop(int count)
{
    const size_t chunk = m_marks.back().first;
    // Clearing may run Class_Terminate, which pushes above this frame (and may add chunks, so no
    // reference into m_chunks is held): the range stays reserved until it is cleared.
    Value *values = m_chunks[chunk].values.get();
    const int used = m_chunks[chunk].used;
    for (int i = used - count; i < used; ++i)
        values[i].clear();
    m_chunks[chunk].used -= count;
    m_marks.pop_back();
    m_current = m_marks.empty() ? 0 : m_marks.back().first;
}

// ---------------------------------------------------------------- InterpScope

namespace {
// The lowest usable address of this thread's stack (looked up once per thread), null if unknown.
const char *stackFloor()
{
    thread_local const char *floor = [] {
        const char *result = nullptr;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr)
                result = static_cast<const char *>(addr) + StackReserve;
            pthread_attr_destroy(&attr);
        }
        return result;
    }();
    return floor;
}
}

InterpScope::InterpScope(Interp &in) : interp(in), previous(t_current)
{
    t_current = &in;
    if (in.m_entries++ == 0) {
        char probe;
        const auto here = reinterpret_cast<uintptr_t>(&probe);
        const auto floor = reinterpret_cast<uintptr_t>(stackFloor());
        // At most MaxStackBudget below here, and never below the floor (1 MB when unknown).
        const uintptr_t budget = floor ? MaxStackBudget : uintptr_t(1) << 20;
        uintptr_t limit = here > budget ? here - budget : 0;
        if (floor && limit < floor)
            limit = floor;
        in.m_stackLimit = limit;
        in.startClock();
    }
}

void Interp::startClock()
{
    m_clock.start();
    m_pausedMs = 0;
    m_stopped = false;
    m_timeUp.store(false, std::memory_order_relaxed);
    m_armed = timeLimitMs > 0;
    if (m_armed)
        watchdog::arm(&m_timeUp, watchdog::Clock::now() + std::chrono::milliseconds(timeLimitMs));
}

void Interp::stopClock()
{
    if (m_armed)
        watchdog::disarm(&m_timeUp);
    m_armed = false;
}

void Interp::checkTime()
{
    if (!m_stopped) {
        const qint64 left = timeLimitMs - (m_clock.elapsed() - m_pausedMs);
        if (timeLimitMs <= 0 || left > 0) { // a message box took part of the time: wait for the rest
            m_timeUp.store(false, std::memory_order_relaxed);
            if (timeLimitMs > 0)
                watchdog::arm(&m_timeUp, watchdog::Clock::now() + std::chrono::milliseconds(left));
            return;
        }
        m_stopped = true; // m_timeUp stays set: every further statement stops too
    }
    throw ScriptStopped{};
}

InterpScope::~InterpScope()
{
    if (--interp.m_entries == 0)
        interp.stopClock();
    t_current = previous;
}

// ---------------------------------------------------------------- class instances and Err

ClassInstance::ClassInstance(const ClassDecl *cls, Context *ctx)
    : fields(cls->fields.size()), m_cls(cls), m_ctx(ctx), m_registry(ctx->containers)
{
    m_registry->live.insert(this);
}

ClassInstance::~ClassInstance()
{
    m_registry->live.erase(this);
}

void ClassInstance::clearContents()
{
    std::vector<Value> gone(fields.size());
    fields.swap(gone);
}

QString ClassInstance::typeName() const { return m_cls->name; }

Value ClassInstance::invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc, const Value *assigned)
{
    const QString &key = name.isEmpty() ? m_cls->defaultMember : name;
    auto it = m_cls->members.constFind(key);
    if (key.isEmpty() || it == m_cls->members.constEnd() || (!it->isPublic && in.currentMe() != this))
        raise(err::NoMember);
    const Value keep = Value::object(this);
    return in.invokeClassMember(this, it.value(), access, args, argc, assigned);
}

void ClassInstance::finalize()
{
    if (!m_cls->terminate || !m_ctx || m_ctx->tearingDown)
        return;
    Interp *in = m_ctx->interp;
    InterpScope scope(*in);
    in->callProc(m_cls->terminate, this, nullptr, 0, nullptr);
}

namespace {
// Me outside a class: the script as an object, with no members of its own.
class ScriptObject : public Object {
public:
    QString typeName() const override { return QStringLiteral("Object"); }
    Value invoke(Interp &, const QString &, Access, Value *const *, int, const Value *) override { raise(err::NoMember); }
};
} // namespace

Object *newScriptObject() { return new ScriptObject; }

void ErrObject::set(const ScriptError &e)
{
    number = e.number;
    description = e.description.isEmpty() ? errorDescription(e.number) : e.description;
    source = e.source.isEmpty()
        ? (isCompileError(e.number) ? QStringLiteral("Microsoft VBScript compilation error")
                                     : QStringLiteral("Microsoft VBScript runtime error"))
        : e.source;
}

Value ErrObject::invoke(Interp &, const QString &name, Access access, Value *const *args, int argc, const Value *assigned)
{
    const bool write = access == Access::Let || access == Access::Set;
    if (name.isEmpty() || name == u"number") {
        if (write) { number = toLong(*assigned); return Value(); }
        return Value::lng(number);
    }
    if (name == u"description") {
        if (write) { description = toStr(*assigned); return Value(); }
        return Value::str(description);
    }
    if (name == u"source") {
        if (write) { source = toStr(*assigned); return Value(); }
        return Value::str(source);
    }
    if (name == u"helpfile") return write ? Value() : Value::str(QString());
    if (name == u"helpcontext") return write ? Value() : Value::lng(0);
    if (name == u"clear" && !write) { clear(); return Value(); }
    if (name == u"raise" && !write) {
        const Args a{args, argc};
        if (!a.has(0)) raise(err::ArgNotOptional);
        ScriptError e;
        e.number = toLong(a[0]);
        if (a.has(1)) e.source = toStr(a[1]);
        e.description = a.has(2) ? toStr(a[2]) : errorDescription(e.number);
        throw e;
    }
    raise(err::NoMember);
}

} // namespace vbs
