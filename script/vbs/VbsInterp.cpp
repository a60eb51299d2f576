#include "script/vbs/VbsInterp.h"

#include "script/vbs/VbsConvert.h"
#include "script/vbs/VbsHost.h"
#include "script/vbs/VbsOps.h"

#include <pthread.h>

#include <atomic>
#include <cmath>

namespace vbs {

namespace {
thread_local Interp *t_current = nullptr;
std::atomic<quint64> g_generation{1};

constexpr int MaxCallDepth = 20000;
constexpr size_t StackReserve = 512 * 1024;        // left untouched below the limit
constexpr size_t MaxStackBudget = 6 * 1024 * 1024;

// Evaluated arguments: pointers to the caller's variables (ByRef) or to temporaries.

} // namespace

// Temporaries are constructed only when there are arguments: most calls have few or none.
struct ArgBuf {
    static constexpr int Inline = 6;
    ArgBuf() = default;
    ArgBuf(const ArgBuf &) = delete;
    ArgBuf &operator=(const ArgBuf &) = delete;
    ~ArgBuf()
    {
        if (!heapTemps)
            for (int i = 0; i < n; ++i) temps[i].~Value();
    }

    void reserve(int count)
    {
        if (count > Inline) {
            heapTemps.reset(new Value[size_t(count)]);
            heapPtrs.reset(new Value *[size_t(count)]);
            temps = heapTemps.get();
            ptrs = heapPtrs.get();
        } else {
            for (int i = 0; i < count; ++i) new (&temps[i]) Value();
        }
        n = count;
    }

    // An array element passed to a procedure: copied in, and back out when the callee changed it.
    struct ElementArg {
        int index;
        const IdentExpr *array;
        std::vector<Value> subscripts;
        Value original;
    };
    std::vector<ElementArg> elements;

    alignas(Value) unsigned char raw[Inline * sizeof(Value)];
    Value *inlinePtrs[Inline];
    std::unique_ptr<Value[]> heapTemps;
    std::unique_ptr<Value *[]> heapPtrs;
    Value **ptrs = inlinePtrs;
    Value *temps = reinterpret_cast<Value *>(raw);
    int n = 0;
};

Interp *currentInterp() { return t_current; }

// ---------------------------------------------------------------- Context

Context::Context(Interp *in) : interp(in), generation(g_generation++) {}

Context::~Context()
{
    tearingDown = true;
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
    Chunk &c = m_chunks[chunk];
    // Clearing may run Class_Terminate, which pushes above this frame: the range stays reserved.
    for (int i = c.used - count; i < c.used; ++i)
        c.values[i].clear();
    c.used -= count;
    m_marks.pop_back();
    m_current = m_marks.empty() ? 0 : m_marks.back().first;
}

// ---------------------------------------------------------------- InterpScope

InterpScope::InterpScope(Interp &in) : interp(in), previous(t_current)
{
    t_current = &in;
    if (in.m_entries++ == 0) {
        char probe;
        const char *here = &probe;
        const char *limit = here - std::min(MaxStackBudget, size_t(1) << 20);
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) {
                const char *lowest = static_cast<const char *>(addr) + StackReserve;
                limit = std::max(lowest, here - std::min<ptrdiff_t>(MaxStackBudget, here - static_cast<const char *>(addr)));
            }
            pthread_attr_destroy(&attr);
        }
        in.m_stackLimit = limit;
    }
}

InterpScope::~InterpScope()
{
    --interp.m_entries;
    t_current = previous;
}

// ---------------------------------------------------------------- Interp

Interp::Interp() : m_ctx(std::make_shared<Context>(this)), m_err(new ErrObject)
{
    m_err->retain();
}

Interp::~Interp()
{
    m_ctx.reset();
    m_err->release();
}

void Interp::resetContext()
{
    m_ctx = std::make_shared<Context>(this);
    m_err->clear();
}

void Interp::enterCall()
{
    char probe;
    if (++m_depth > MaxCallDepth || (m_stackLimit && &probe < m_stackLimit)) {
        --m_depth;
        raise(err::OutOfStack);
    }
}

void Interp::locate(ScriptError &e) const
{
    if (e.line < 0) {
        e.line = m_line;
        e.unit = m_unit;
    }
}

ProcDecl *Interp::findProc(const QString &lower) const
{
    return m_ctx->procs.value(lower);
}

namespace {
// Restores the interpreter's frame and releases the slots when a call or piece of code ends.
struct FrameGuard {
    FrameGuard(SlotStack &stack, int count, Frame *&current, Frame *next)
        : stack(stack), count(count), current(current), saved(current)
    {
        current = next;
    }
    ~FrameGuard()
    {
        current = saved;
        stack.pop(count);
    }
    SlotStack &stack;
    int count;
    Frame *&current;
    Frame *saved;
};
}

void Interp::addUnit(const std::shared_ptr<Unit> &unit)
{
    Context &c = *m_ctx;
    unit->context = &c;
    for (const auto &g : unit->globals)
        c.declareGlobal(g.first);
    for (const auto &p : unit->procs)
        c.procs.insert(p->lower, p.get());
    for (const auto &cls : unit->classes)
        c.classes.insert(cls->lower, cls.get());
    c.units.push_back(unit);
    c.bump();

    Frame f;
    f.slots = m_stack.push(std::max(unit->frameSize, 1));
    f.hidden = f.slots;
    f.unit = unit.get();
    f.ctx = &c;
    FrameGuard guard(m_stack, std::max(unit->frameSize, 1), m_frame, &f);
    const int savedLine = m_line;
    const Unit *savedUnit = m_unit;
    execBlock(unit->code, f);
    m_line = savedLine;
    m_unit = savedUnit;
}

Value Interp::callByName(ProcDecl *proc, const std::vector<Value> &args)
{
    std::vector<Value> copies(args);
    std::vector<Value *> ptrs;
    ptrs.reserve(copies.size());
    for (Value &v : copies) ptrs.push_back(&v);
    return callProc(proc, nullptr, ptrs.data(), int(ptrs.size()), nullptr);
}

Value Interp::callProc(const ProcDecl *p, ClassInstance *me, Value *const *args, int argc, const Value *assigned)
{
    const int nparams = int(p->params.size());
    if (argc + (assigned ? 1 : 0) != nparams)
        raise(err::WrongArgs);
    enterCall();
    struct DepthGuard {
        Interp &in;
        ~DepthGuard() { in.leaveCall(); }
    } depthGuard{*this};
    Frame nf;
    nf.slots = m_stack.push(std::max(p->frameSize, 1));
    nf.hidden = nf.slots + p->hiddenBase;
    nf.proc = p;
    nf.unit = p->unit;
    nf.ctx = p->unit->context;
    nf.me = me;
    FrameGuard guard(m_stack, std::max(p->frameSize, 1), m_frame, &nf);
    Value meKeep = me ? Value::object(me) : Value();
    for (int i = 0; i < argc; ++i) {
        Value &a = args[i]->deref();
        if (p->params[i].byVal || a.isMissing())
            nf.slots[i] = a;
        else
            nf.slots[i] = Value::ref(&a);
    }
    if (assigned)
        nf.slots[nparams - 1] = *assigned;
    const int savedLine = m_line;
    const Unit *savedUnit = m_unit;
    execBlock(p->body, nf);
    m_line = savedLine;
    m_unit = savedUnit;
    if (p->resultSlot >= 0)
        return std::move(nf.slots[p->resultSlot]);
    return Value();
}

// ---------------------------------------------------------------- statements

Flow Interp::execBlock(const Block &b, Frame &f)
{
    for (const auto &sp : b) {
        if (!f.resumeNext) {
            const Flow fl = exec(sp.get(), f);
            if (fl != Flow::Normal) return fl;
            continue;
        }
        try {
            const Flow fl = exec(sp.get(), f);
            if (fl != Flow::Normal) return fl;
        } catch (ScriptError &e) {
            locate(e);
            m_err->set(e);
            m_frame = &f;
        }
    }
    return Flow::Normal;
}

Flow Interp::exec(const Stmt *s, Frame &f)
{
    m_line = s->line;
    m_unit = f.unit;
    switch (s->kind) {
    case SK::Assign:
        assign(static_cast<const AssignStmt *>(s), f);
        return Flow::Normal;
    case SK::Call:
        doCall(static_cast<const CallStmt *>(s), f);
        return Flow::Normal;
    case SK::Dim:
    case SK::ReDim:
        execDim(static_cast<const DimStmt *>(s), f);
        return Flow::Normal;
    case SK::Const:
        for (const auto &[target, value] : static_cast<const ConstStmt *>(s)->items) {
            Value v = eval(value.get(), f);
            if (Value *var = variableOf(target.get(), f)) *var = std::move(v);
        }
        return Flow::Normal;
    case SK::If: {
        const auto *st = static_cast<const IfStmt *>(s);
        for (const auto &[cond, block] : st->branches)
            if (condition(cond.get(), f))
                return execBlock(block, f);
        return execBlock(st->elseBlock, f);
    }
    case SK::Select:
        return execSelect(static_cast<const SelectStmt *>(s), f);
    case SK::For:
        return execFor(static_cast<const ForStmt *>(s), f);
    case SK::ForEach:
        return execForEach(static_cast<const ForEachStmt *>(s), f);
    case SK::Do: {
        const auto *st = static_cast<const DoStmt *>(s);
        while (true) {
            if (st->testFirst && st->cond && condition(st->cond.get(), f) == st->until) break;
            const Flow fl = execBlock(st->body, f);
            if (fl == Flow::ExitDo) break;
            if (fl != Flow::Normal) return fl;
            if (!st->testFirst && condition(st->cond.get(), f) == st->until) break;
        }
        return Flow::Normal;
    }
    case SK::While: {
        const auto *st = static_cast<const WhileStmt *>(s);
        while (condition(st->cond.get(), f)) {
            const Flow fl = execBlock(st->body, f);
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    }
    case SK::With: {
        const auto *st = static_cast<const WithStmt *>(s);
        Value obj = eval(st->object.get(), f);
        if (!obj.isObject() || !obj.asObject()) raise(err::ObjectRequired);
        f.hidden[st->slot] = std::move(obj);
        const Flow fl = execBlock(st->body, f);
        f.hidden[st->slot].clear();
        return fl;
    }
    case SK::Exit:
        switch (static_cast<const ExitStmt *>(s)->what) {
        case ExitStmt::Do: return Flow::ExitDo;
        case ExitStmt::For: return Flow::ExitFor;
        case ExitStmt::Proc: return Flow::ExitProc;
        }
        return Flow::ExitProc;
    case SK::OnError:
        f.resumeNext = static_cast<const OnErrorStmt *>(s)->resumeNext;
        m_err->clear();
        return Flow::Normal;
    case SK::Erase: {
        Value *var = variableOf(static_cast<const EraseStmt *>(s)->target.get(), f);
        if (!var || !var->isArray()) raise(err::TypeMismatch);
        ArrayData *a = var->mutableArray();
        if (a->fixed) {
            for (Value &v : a->items) v.clear();
        } else {
            a->items.clear();
            a->upper.clear();
        }
        return Flow::Normal;
    }
    case SK::Nop:
        return Flow::Normal;
    }
    return Flow::Normal;
}

bool Interp::condition(const Expr *e, Frame &f)
{
    const Value v = eval(e, f);
    switch (v.type()) {
    case VT::Boolean: return v.asBool();
    case VT::Null: return false;
    default: return toBool(v);
    }
}

Value Interp::newArray(const std::vector<qint32> &upper)
{
    qsizetype total = 1;
    for (qint32 u : upper) {
        if (u < -1) raise(err::Subscript);
        total *= qsizetype(u) + 1;
        if (total > MaxArrayItems) raise(err::OutOfMemory);
    }
    auto *a = new ArrayData;
    a->upper = upper;
    a->items.resize(size_t(total));
    return Value::array(a);
}

void Interp::execDim(const DimStmt *s, Frame &f)
{
    for (const DimItem &item : s->items) {
        if (!item.isArray && s->kind == SK::Dim) continue;
        Value *var = variableOf(item.target.get(), f);
        if (!var) raise(err::IllegalAssign);
        if (s->kind == SK::Dim && item.dims.empty()) {
            *var = Value::array(new ArrayData);
            continue;
        }
        std::vector<qint32> upper;
        for (const auto &d : item.dims) upper.push_back(toLong(eval(d.get(), f)));
        if (s->kind == SK::Dim) {
            *var = newArray(upper);
            var->asArray()->fixed = true;
            continue;
        }
        if (var->isArray() && var->asArray()->fixed) raise(err::ArrayFixed);
        Value fresh = newArray(upper);
        if (s->preserve && var->isArray() && !var->asArray()->upper.empty()) {
            const ArrayData *old = var->asArray();
            if (old->upper.size() != upper.size()) raise(err::Subscript);
            for (size_t d = 0; d + 1 < upper.size(); ++d)
                if (old->upper[d] != upper[d]) raise(err::Subscript);
            // Only the last dimension changes: copy each row's common part.
            const qsizetype oldLast = old->upper.back() + 1, newLast = upper.back() + 1;
            const qsizetype rows = oldLast ? qsizetype(old->items.size()) / oldLast : 0;
            const qsizetype keep = std::min(oldLast, newLast);
            ArrayData *a = fresh.asArray();
            for (qsizetype r = 0; r < rows; ++r)
                for (qsizetype i = 0; i < keep; ++i)
                    a->items[size_t(r * newLast + i)] = old->items[size_t(r * oldLast + i)];
        }
        *var = std::move(fresh);
    }
}

Flow Interp::execFor(const ForStmt *s, Frame &f)
{
    Value from = scalar(eval(s->from.get(), f));
    const Value to = scalar(eval(s->to.get(), f));
    const Value step = s->step ? scalar(eval(s->step.get(), f)) : Value::integer(1);
    if (from.isNull() || to.isNull() || step.isNull()) raise(err::InvalidNull);
    Value *var = variableOf(s->var.get(), f);
    if (!var) raise(err::IllegalAssign);
    auto isWhole = [](const Value &v) { return v.type() == VT::Integer || v.type() == VT::Long; };
    auto whole = [](const Value &v) { return v.type() == VT::Integer ? qint64(v.asInt16()) : qint64(v.asInt32()); };
    const bool fast = isWhole(to) && isWhole(step);
    const qint64 toN = fast ? whole(to) : 0, stepN = fast ? whole(step) : 0;
    const double toD = toDouble(to), stepD = toDouble(step);
    // The counter's type: the widest of the three, as the additions would make it.
    *var = arith(BinOp::Add, from, Value::integer(0));
    if (from.type() == VT::Long || to.type() == VT::Long || step.type() == VT::Long)
        if (var->type() == VT::Integer) *var = Value::lng(var->asInt16());
    while (true) {
        Value &cur = var->deref();
        if (fast && isWhole(cur)) {
            const qint64 c = whole(cur);
            if (stepN >= 0 ? c > toN : c < toN) break;
        } else {
            const double c = toDouble(cur);
            if (stepD >= 0 ? c > toD : c < toD) break;
        }
        const Flow fl = execBlock(s->body, f);
        if (fl == Flow::ExitFor) break;
        if (fl != Flow::Normal) return fl;
        Value &now = var->deref();
        if (fast && now.type() == VT::Long && qint64(now.asInt32()) + stepN <= INT32_MAX && qint64(now.asInt32()) + stepN >= INT32_MIN)
            now = Value::lng(qint32(now.asInt32() + stepN));
        else
            now = arith(BinOp::Add, now, step);
    }
    return Flow::Normal;
}

Flow Interp::execForEach(const ForEachStmt *s, Frame &f)
{
    const Value coll = eval(s->collection.get(), f);
    Value *var = variableOf(s->var.get(), f);
    if (!var) raise(err::IllegalAssign);
    if (coll.isArray()) {
        const ArrayData *a = coll.asArray(); // held by coll: later changes to the variable copy it
        for (size_t i = 0; i < a->items.size(); ++i) {
            var->deref() = a->items[i];
            const Flow fl = execBlock(s->body, f);
            if (fl == Flow::ExitFor) break;
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    }
    if (!coll.isObject() || !coll.asObject()) raise(err::NotCollection);
    std::vector<Value> items;
    if (!coll.asObject()->enumerate(*this, items)) raise(err::NotCollection);
    for (Value &item : items) {
        var->deref() = item;
        const Flow fl = execBlock(s->body, f);
        if (fl == Flow::ExitFor) break;
        if (fl != Flow::Normal) return fl;
    }
    return Flow::Normal;
}

namespace {
bool isLiteralExpr(const Expr *e)
{
    if (e->kind != EK::Literal) return false;
    const VT t = static_cast<const LiteralExpr *>(e)->value.type();
    return t == VT::String || t == VT::Integer || t == VT::Long || t == VT::Double;
}
}

Flow Interp::execSelect(const SelectStmt *s, Frame &f)
{
    const Value subject = scalar(eval(s->subject.get(), f));
    for (const auto &[items, block] : s->cases) {
        for (const CaseItem &item : items) {
            const Value a = eval(item.a.get(), f);
            const bool lit = isLiteralExpr(item.a.get());
            bool match = false;
            if (item.kind == CaseItem::Value) {
                match = compare(subject, a, false, lit) == 0;
            } else if (item.kind == CaseItem::Range) {
                const Value b = eval(item.b.get(), f);
                const int lo = compare(subject, a, false, lit);
                const int hi = compare(subject, b, false, isLiteralExpr(item.b.get()));
                match = lo != CompareNull && hi != CompareNull && lo >= 0 && hi <= 0;
            } else {
                const Value r = comparison(item.op, subject, a, false, lit);
                match = r.type() == VT::Boolean && r.asBool();
            }
            if (match) return execBlock(block, f);
        }
    }
    return execBlock(s->elseBlock, f);
}

// ---------------------------------------------------------------- names

const Resolution &Interp::resolve(const IdentExpr *id, Frame &f, bool asCall)
{
    Resolution &r = id->res;
    if (r.kind != RK::Unresolved && (r.permanent || r.generation == f.ctx->generation))
        return r;
    r = Resolution();
    const bool wantsCall = asCall || id->hasArgs;
    if (f.proc) {
        auto it = f.proc->locals.constFind(id->lower);
        if (it != f.proc->locals.constEnd() && !(wantsCall && it.value() == f.proc->resultSlot)) {
            r.kind = RK::Local;
            r.index = it.value();
            r.permanent = true;
            return r;
        }
        if (f.proc->cls) {
            auto m = f.proc->cls->members.constFind(id->lower);
            if (m != f.proc->cls->members.constEnd()) {
                r.permanent = true;
                if (m->field >= 0) {
                    r.kind = RK::Field;
                    r.index = m->field;
                } else {
                    r.kind = RK::ClassProc;
                    r.member = &m.value();
                }
                return r;
            }
        }
    }
    Context &c = *f.ctx;
    if (Value *g = c.globals.value(id->lower)) {
        r.kind = RK::Global;
        r.global = g;
    } else if (ProcDecl *p = c.procs.value(id->lower)) {
        r.kind = RK::Proc;
        r.proc = p;
    } else {
        for (size_t i = 0; i < c.hosts.size() && r.kind == RK::Unresolved; ++i) {
            const HostEntry &h = c.hosts[i];
            if (h.membersGlobal && hostHasMember(h.meta, id->lower)) {
                r.kind = RK::HostGlobal;
                r.index = int(i);
            }
        }
        if (r.kind == RK::Unresolved) {
            if (const BuiltinDef *b = findBuiltin(id->lower)) {
                r.kind = RK::Builtin;
                r.builtin = b;
            } else if (const Value *k = findConstant(id->lower)) {
                r.kind = RK::Constant;
                r.constant = k;
            } else if (!f.unit->optionExplicit && !asCall) {
                if (id->implicitSlot >= 0) {
                    r.kind = RK::Local;
                    r.index = id->implicitSlot;
                } else {
                    r.kind = RK::Global;
                    r.global = c.declareGlobal(id->lower);
                }
            } else {
                r.kind = RK::Undefined;
            }
        }
    }
    r.generation = c.generation;
    return r;
}

Value *Interp::variableOf(const IdentExpr *id, Frame &f)
{
    const Resolution &r = resolve(id, f, false);
    switch (r.kind) {
    case RK::Local: return &f.slots[r.index].deref();
    case RK::Field: return &f.me->fields[size_t(r.index)];
    case RK::Global: return r.global;
    case RK::Undefined: raise(err::Undefined);
    default: return nullptr;
    }
}

void Interp::evalArgs(ArgBuf &buf, const ExprList &args, Frame &f, bool elementsByRef)
{
    buf.reserve(int(args.size()));
    for (size_t i = 0; i < args.size(); ++i) {
        const Expr *a = args[i].get();
        buf.ptrs[i] = &buf.temps[i];
        if (a->kind == EK::Ident) {
            const auto *id = static_cast<const IdentExpr *>(a);
            if (!id->hasArgs) {
                if (Value *var = variableOf(id, f)) {
                    buf.ptrs[i] = var; // a variable goes ByRef
                    continue;
                }
            } else if (elementsByRef) {
                const Resolution &r = resolve(id, f, false);
                const bool isVariable = r.kind == RK::Local || r.kind == RK::Field || r.kind == RK::Global;
                if (isVariable && variableOf(id, f)->isArray()) {
                    ArgBuf::ElementArg element{int(i), id, {}, Value()};
                    for (const auto &s : id->args) element.subscripts.push_back(eval(s.get(), f));
                    std::vector<Value *> ptrs;
                    for (Value &s : element.subscripts) ptrs.push_back(&s);
                    buf.temps[i] = indexValue(*variableOf(id, f), ptrs.data(), int(ptrs.size()));
                    element.original = buf.temps[i];
                    buf.elements.push_back(std::move(element));
                    continue;
                }
            }
        }
        buf.temps[i] = a->kind == EK::Missing ? Value::missing() : eval(a, f);
    }
}

namespace {
bool sameValue(const Value &a, const Value &b)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case VT::String: return a.asString() == b.asString();
    case VT::Object: return a.asObject() == b.asObject();
    case VT::Array: return a.asArray() == b.asArray();
    case VT::Boolean: return a.asBool() == b.asBool();
    case VT::Integer: return a.asInt16() == b.asInt16();
    case VT::Long: return a.asInt32() == b.asInt32();
    case VT::Byte: return a.asByte() == b.asByte();
    case VT::Single: return a.asSingle() == b.asSingle();
    case VT::Double: case VT::Date: case VT::Currency: return a.asDouble() == b.asDouble();
    default: return true;
    }
}
}

void Interp::writeBackElements(ArgBuf &buf, Frame &f)
{
    for (ArgBuf::ElementArg &element : buf.elements) {
        const Value &now = buf.temps[element.index];
        if (sameValue(now, element.original)) continue;
        Value *var = variableOf(element.array, f);
        if (!var || !var->isArray()) continue;
        std::vector<Value *> ptrs;
        for (Value &s : element.subscripts) ptrs.push_back(&s);
        try {
            assignIndexed(*var, ptrs.data(), int(ptrs.size()), now, false);
        } catch (const ScriptError &) {
            // the array changed shape meanwhile: the element no longer exists
        }
    }
}

Value Interp::evalIdent(const IdentExpr *id, Frame &f, bool asCall)
{
    const Resolution &r = resolve(id, f, asCall);
    switch (r.kind) {
    case RK::Local:
    case RK::Field:
    case RK::Global:
    case RK::Constant: {
        auto current = [&]() -> const Value & {
            switch (r.kind) {
            case RK::Local: return f.slots[r.index].deref();
            case RK::Field: return f.me->fields[size_t(r.index)];
            case RK::Global: return *r.global;
            default: return *r.constant;
            }
        };
        if (!id->hasArgs) {
            const Value &v = current();
            if (asCall && v.isObject() && v.asObject())
                return v.asObject()->invoke(*this, QString(), Object::Access::Call, nullptr, 0, nullptr);
            return v;
        }
        ArgBuf b;
        evalArgs(b, id->args, f);
        const Value held = current(); // arguments may have changed the variable
        return indexValue(held, b.ptrs, b.n);
    }
    case RK::Proc: {
        ArgBuf b;
        evalArgs(b, id->args, f, true);
        Value result = callProc(r.proc, nullptr, b.ptrs, b.n, nullptr);
        writeBackElements(b, f);
        return result;
    }
    case RK::ClassProc: {
        ArgBuf b;
        evalArgs(b, id->args, f, true);
        Value result = invokeClassMember(f.me, *r.member, asCall ? Object::Access::Call : Object::Access::Get,
                                         b.ptrs, b.n, nullptr);
        writeBackElements(b, f);
        return result;
    }
    case RK::Builtin: {
        ArgBuf b;
        evalArgs(b, id->args, f);
        if (b.n < r.builtin->minArgs || b.n > r.builtin->maxArgs) raise(err::WrongArgs);
        return r.builtin->fn(*this, Args{b.ptrs, b.n});
    }
    case RK::HostGlobal: {
        ArgBuf b;
        evalArgs(b, id->args, f);
        const HostEntry &h = f.ctx->hosts[size_t(r.index)];
        if (!h.object || !h.wrapper.isObject()) raise(err::ObjectRequired);
        return h.wrapper.asObject()->invoke(*this, id->lower, asCall ? Object::Access::Call : Object::Access::Get,
                                            b.ptrs, b.n, nullptr);
    }
    case RK::Undefined:
        raise(asCall || id->hasArgs ? err::NotDefined : err::Undefined);
    default:
        raise(err::NotDefined);
    }
}

Value Interp::objectOf(const MemberExpr *m, Frame &f)
{
    Value obj = m->object ? eval(m->object.get(), f) : f.hidden[m->withSlot];
    if (!obj.isObject() || !obj.asObject())
        raise(err::ObjectRequired);
    return obj;
}

Value Interp::evalMember(const MemberExpr *m, Frame &f, Object::Access access)
{
    const Value obj = objectOf(m, f);
    ArgBuf b;
    const bool scripted = dynamic_cast<ClassInstance *>(obj.asObject()) != nullptr;
    evalArgs(b, m->args, f, scripted);
    Value result = obj.asObject()->invoke(*this, m->lower, access, b.ptrs, b.n, nullptr);
    writeBackElements(b, f);
    return result;
}

Value Interp::indexValue(const Value &v0, Value *const *args, int argc)
{
    const Value &v = v0.deref();
    if (v.isArray()) {
        const ArrayData *a = v.asArray();
        if (argc == 0 || size_t(argc) != a->upper.size()) raise(err::Subscript);
        qsizetype idx = 0;
        for (int d = 0; d < argc; ++d) {
            const qint32 i = toLong(*args[d]);
            if (i < 0 || i > a->upper[size_t(d)]) raise(err::Subscript);
            idx = idx * (qsizetype(a->upper[size_t(d)]) + 1) + i;
        }
        return a->items[size_t(idx)];
    }
    if (v.isObject()) {
        if (!v.asObject()) raise(err::ObjectNotSet);
        return v.asObject()->invoke(*this, QString(), Object::Access::Get, args, argc, nullptr);
    }
    raise(err::TypeMismatch);
}

void Interp::assignIndexed(Value &target0, Value *const *args, int argc, const Value &value, bool isSet)
{
    Value &target = target0.deref();
    if (target.isArray()) {
        const ArrayData *ro = target.asArray();
        if (argc == 0 || size_t(argc) != ro->upper.size()) raise(err::Subscript);
        qsizetype idx = 0;
        for (int d = 0; d < argc; ++d) {
            const qint32 i = toLong(*args[d]);
            if (i < 0 || i > ro->upper[size_t(d)]) raise(err::Subscript);
            idx = idx * (qsizetype(ro->upper[size_t(d)]) + 1) + i;
        }
        target.mutableArray()->items[size_t(idx)] = value;
        return;
    }
    if (target.isObject()) {
        if (!target.asObject()) raise(err::ObjectNotSet);
        const Value hold = target;
        hold.asObject()->invoke(*this, QString(), isSet ? Object::Access::Set : Object::Access::Let, args, argc, &value);
        return;
    }
    raise(err::TypeMismatch);
}

// ---------------------------------------------------------------- assignment and calls

bool Interp::appendInPlace(const AssignStmt *s, Frame &f)
{
    Value *var = variableOf(static_cast<const IdentExpr *>(s->target.get()), f);
    if (!var || !var->isString())
        return false;
    QString pieces[4];
    std::vector<QString> more;
    const size_t n = s->appendParts.size();
    if (n > 4) more.resize(n);
    QString *out = n > 4 ? more.data() : pieces;
    qsizetype total = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = toStrOrEmpty(eval(s->appendParts[i], f));
        total += out[i].size();
    }
    if (!var->isString())
        return false;
    QString &str = var->mutableString();
    checkStringLength(str.size() + total);
    for (size_t i = 0; i < n; ++i) str += out[i];
    return true;
}

void Interp::assign(const AssignStmt *s, Frame &f)
{
    if (!s->appendParts.empty() && appendInPlace(s, f))
        return;
    Value v = eval(s->value.get(), f);
    if (s->isSet) {
        if (!v.isObject()) raise(err::ObjectRequired);
    } else if (v.isObject()) {
        v = scalar(v);
    }
    const Object::Access access = s->isSet ? Object::Access::Set : Object::Access::Let;
    const Expr *t = s->target.get();
    switch (t->kind) {
    case EK::Ident: {
        const auto *id = static_cast<const IdentExpr *>(t);
        ArgBuf b;
        if (id->hasArgs) evalArgs(b, id->args, f);
        const Resolution &r = resolve(id, f, false);
        switch (r.kind) {
        case RK::Local:
        case RK::Field:
        case RK::Global: {
            Value *var = variableOf(id, f);
            if (id->hasArgs) assignIndexed(*var, b.ptrs, b.n, v, s->isSet);
            else *var = std::move(v);
            return;
        }
        case RK::ClassProc:
            invokeClassMember(f.me, *r.member, access, b.ptrs, b.n, &v);
            return;
        case RK::HostGlobal: {
            const HostEntry &h = f.ctx->hosts[size_t(r.index)];
            if (!h.object || !h.wrapper.isObject()) raise(err::ObjectRequired);
            h.wrapper.asObject()->invoke(*this, id->lower, access, b.ptrs, b.n, &v);
            return;
        }
        case RK::Undefined:
            raise(err::Undefined);
        default:
            raise(err::IllegalAssign);
        }
    }
    case EK::Member: {
        const auto *m = static_cast<const MemberExpr *>(t);
        const Value obj = objectOf(m, f);
        ArgBuf b;
        evalArgs(b, m->args, f);
        obj.asObject()->invoke(*this, m->lower, access, b.ptrs, b.n, &v);
        return;
    }
    case EK::Apply: {
        const auto *a = static_cast<const ApplyExpr *>(t);
        Value base = eval(a->base.get(), f);
        if (!base.isObject()) raise(err::TypeMismatch);
        ArgBuf b;
        evalArgs(b, a->args, f);
        assignIndexed(base, b.ptrs, b.n, v, s->isSet);
        return;
    }
    default:
        raise(err::IllegalAssign);
    }
}

void Interp::doCall(const CallStmt *s, Frame &f)
{
    const Expr *c = s->call.get();
    switch (c->kind) {
    case EK::Ident:
        evalIdent(static_cast<const IdentExpr *>(c), f, true);
        return;
    case EK::Member:
        evalMember(static_cast<const MemberExpr *>(c), f, Object::Access::Call);
        return;
    default:
        eval(c, f);
    }
}

Value Interp::invokeClassMember(ClassInstance *inst, const ClassMember &m, Object::Access access,
                                Value *const *args, int argc, const Value *assigned)
{
    using A = Object::Access;
    if (m.field >= 0) {
        Value &field = inst->fields[size_t(m.field)];
        if (access == A::Get || access == A::Call)
            return argc ? indexValue(field, args, argc) : field;
        if (argc) assignIndexed(field, args, argc, *assigned, access == A::Set);
        else field = *assigned;
        return Value();
    }
    if (m.method) {
        if (access == A::Let || access == A::Set) raise(err::IllegalAssign);
        return callProc(m.method, inst, args, argc, nullptr);
    }
    switch (access) {
    case A::Get:
    case A::Call:
        if (!m.get) raise(err::NoMember);
        return callProc(m.get, inst, args, argc, nullptr);
    case A::Let:
        if (m.let) return callProc(m.let, inst, args, argc, assigned);
        if (m.set && assigned->isObject()) return callProc(m.set, inst, args, argc, assigned);
        raise(err::NoMember);
    case A::Set:
        if (m.set) return callProc(m.set, inst, args, argc, assigned);
        if (m.let) return callProc(m.let, inst, args, argc, assigned);
        raise(err::NoMember);
    }
    raise(err::NoMember);
}

Value Interp::newInstance(const NewExpr *n, Frame &f)
{
    const ClassDecl *cls = f.ctx->classes.value(n->lower);
    if (!cls) raise(err::ClassNotDefined);
    auto *inst = new ClassInstance(cls, f.ctx);
    Value v = Value::object(inst);
    for (size_t i = 0; i < cls->fields.size(); ++i) {
        const FieldDecl &fd = cls->fields[i];
        if (!fd.isArray) continue;
        if (fd.dims.empty()) {
            inst->fields[i] = Value::array(new ArrayData);
        } else {
            inst->fields[i] = newArray(std::vector<qint32>(fd.dims.begin(), fd.dims.end()));
            inst->fields[i].asArray()->fixed = true;
        }
    }
    if (cls->initialize)
        callProc(cls->initialize, inst, nullptr, 0, nullptr);
    return v;
}

// ---------------------------------------------------------------- expressions

namespace {
// Whole numbers and Doubles without the general promotion rules; false leaves it to them.
inline bool fastBinary(BinOp op, const Value &l, const Value &r, Value &out)
{
    const VT tl = l.type(), tr = r.type();
    const bool wl = tl == VT::Integer || tl == VT::Long, wr = tr == VT::Integer || tr == VT::Long;
    if (wl && wr) {
        const qint64 x = tl == VT::Integer ? l.asInt16() : l.asInt32();
        const qint64 y = tr == VT::Integer ? r.asInt16() : r.asInt32();
        const bool isLong = tl == VT::Long || tr == VT::Long;
        qint64 n;
        switch (op) {
        case BinOp::Add: n = x + y; break;
        case BinOp::Sub: n = x - y; break;
        case BinOp::Mul: n = x * y; break;
        case BinOp::Mod: if (!y) return false; n = x % y; break;
        case BinOp::IntDiv: if (!y) return false; n = x / y; break;
        case BinOp::Eq: out = Value::boolean(x == y); return true;
        case BinOp::Ne: out = Value::boolean(x != y); return true;
        case BinOp::Lt: out = Value::boolean(x < y); return true;
        case BinOp::Le: out = Value::boolean(x <= y); return true;
        case BinOp::Gt: out = Value::boolean(x > y); return true;
        case BinOp::Ge: out = Value::boolean(x >= y); return true;
        default: return false;
        }
        if (!isLong && n >= -32768 && n <= 32767) out = Value::integer(qint16(n));
        else if (n >= INT32_MIN && n <= INT32_MAX) out = Value::lng(qint32(n));
        else out = Value::dbl(double(n));
        return true;
    }
    const bool dl = tl == VT::Double || wl, dr = tr == VT::Double || wr;
    if (!(dl && dr) || (tl != VT::Double && tr != VT::Double))
        return false;
    const double x = tl == VT::Double ? l.asDouble() : tl == VT::Integer ? l.asInt16() : l.asInt32();
    const double y = tr == VT::Double ? r.asDouble() : tr == VT::Integer ? r.asInt16() : r.asInt32();
    double d;
    switch (op) {
    case BinOp::Add: d = x + y; break;
    case BinOp::Sub: d = x - y; break;
    case BinOp::Mul: d = x * y; break;
    case BinOp::Eq: out = Value::boolean(x == y); return true;
    case BinOp::Ne: out = Value::boolean(x != y); return true;
    case BinOp::Lt: out = Value::boolean(x < y); return true;
    case BinOp::Le: out = Value::boolean(x <= y); return true;
    case BinOp::Gt: out = Value::boolean(x > y); return true;
    case BinOp::Ge: out = Value::boolean(x >= y); return true;
    default: return false;
    }
    if (!std::isfinite(d)) return false;
    out = Value::dbl(d);
    return true;
}
}

Value Interp::eval(const Expr *e, Frame &f)
{
    char probe; // long operator chains recurse here without a call
    if (&probe < m_stackLimit)
        raise(err::OutOfStack);
    switch (e->kind) {
    case EK::Literal:
        return static_cast<const LiteralExpr *>(e)->value;
    case EK::Ident:
        return evalIdent(static_cast<const IdentExpr *>(e), f, false);
    case EK::Member:
        return evalMember(static_cast<const MemberExpr *>(e), f, Object::Access::Get);
    case EK::Apply: {
        const auto *a = static_cast<const ApplyExpr *>(e);
        const Value base = eval(a->base.get(), f);
        ArgBuf b;
        evalArgs(b, a->args, f);
        return indexValue(base, b.ptrs, b.n);
    }
    case EK::Neg:
        return negate(eval(static_cast<const UnaryExpr *>(e)->operand.get(), f));
    case EK::Not:
        return logicalNot(eval(static_cast<const UnaryExpr *>(e)->operand.get(), f));
    case EK::Paren:
        return eval(static_cast<const UnaryExpr *>(e)->operand.get(), f);
    case EK::Binary: {
        const auto *b = static_cast<const BinaryExpr *>(e);
        const Value l = eval(b->left.get(), f);
        const Value r = eval(b->right.get(), f);
        Value fast;
        if (fastBinary(b->op, l, r, fast))
            return fast;
        switch (b->op) {
        case BinOp::Add: case BinOp::Sub: case BinOp::Mul: case BinOp::Div:
        case BinOp::IntDiv: case BinOp::Mod: case BinOp::Pow:
            return arith(b->op, l, r);
        case BinOp::Concat:
            return concat(l.isObject() ? scalar(l) : l, r.isObject() ? scalar(r) : r);
        case BinOp::Is:
            return Value::boolean(sameObject(l, r));
        case BinOp::Eq: case BinOp::Ne: case BinOp::Lt: case BinOp::Le: case BinOp::Gt: case BinOp::Ge:
            return comparison(b->op, l, r, b->leftLiteral, b->rightLiteral);
        default:
            return logical(b->op, l, r);
        }
    }
    case EK::New:
        return newInstance(static_cast<const NewExpr *>(e), f);
    case EK::Me:
        return Value::object(f.me);
    case EK::Missing:
        return Value::missing();
    }
    return Value();
}

// ---------------------------------------------------------------- class instances and Err

ClassInstance::ClassInstance(const ClassDecl *cls, Context *ctx) : fields(cls->fields.size()), m_cls(cls), m_ctx(ctx) {}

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
