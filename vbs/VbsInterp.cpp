// Statements: pieces of code, procedure calls, blocks, Do/While/With, Dim and ReDim.
#include "vbs/VbsInterp.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsOps.h"

namespace vbs {

namespace {
constexpr int MaxCallDepth = 20000;
}

// ---------------------------------------------------------------- Interp

Interp::Interp() : m_ctx(std::make_shared<Context>(this)), m_err(new ErrObject), m_script(newScriptObject())
{
    m_err->retain();
    m_script->retain();
}

Interp::~Interp()
{
    m_ctx.reset();
    m_err->release();
    m_script->release();
}

void Interp::resetContext()
{
    m_ctx = std::make_shared<Context>(this);
    m_err->clear();
}

void Interp::enterCall()
{
    if (++m_depth > MaxCallDepth || stackExhausted()) {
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

// Makes a piece's globals and constants known and, when it has any, its procedures and classes.
static void Declare(Context &c, const std::shared_ptr<Unit> &unit, bool keepUnit)
{
    unit->context = &c;
    for (const auto &g : unit->globals)
        c.declareGlobal(g.first);
    c.constants.unite(unit->constants);
    if (!keepUnit)
        return;
    for (const auto &p : unit->procs)
        c.procs.insert(p->lower, p.get());
    for (const auto &cls : unit->classes)
        c.classes.insert(cls->lower, cls.get());
    c.units.push_back(unit);
    c.bump();
}

void Interp::addUnit(const std::shared_ptr<Unit> &unit)
{
    Context &c = *m_ctx;
    Declare(c, unit, true);

    Frame f;
    f.slots = m_stack.push(std::max(unit->frameSize, 1));
    f.hidden = f.slots;
    f.unit = unit.get();
    f.ctx = &c;
    FrameGuard guard(m_stack, std::max(unit->frameSize, 1), m_frame, &f);
    const int savedLine = m_line;
    const Unit *savedUnit = m_unit;
    m_unit = unit.get();
    setConstants(unit->constStmts, f);
    execBlock(unit->code, f);
    m_line = savedLine;
    m_unit = savedUnit;
}

void Interp::executeGiven(const std::shared_ptr<Unit> &unit, bool localScope)
{
    Context &c = *m_ctx;
    const bool declares = !unit->procs.empty() || !unit->classes.empty();
    Declare(c, unit, declares);
    Frame *caller = m_frame;
    const bool local = localScope && caller;
    Frame f;
    if (local) {
        f = *caller;
        f.resumeNext = false;
    } else {
        f.ctx = &c;
    }
    f.unit = unit.get();
    const int slots = std::max(unit->frameSize, 1);
    f.hidden = m_stack.push(slots);
    if (!local)
        f.slots = f.hidden;
    FrameGuard guard(m_stack, slots, m_frame, &f);
    const int savedLine = m_line;
    const Unit *savedUnit = m_unit;
    try {
        m_unit = unit.get();
        setConstants(unit->constStmts, f);
        execBlock(unit->code, f);
    } catch (ScriptError &e) {
        locate(e);
        if (!declares && e.unit == unit.get()) {
            e.line = savedLine;
            e.unit = savedUnit;
        }
        throw;
    }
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
    tick();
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
    if (!p->constStmts.empty()) {
        m_unit = p->unit;
        setConstants(p->constStmts, nf);
    }
    execBlock(p->body, nf);
    m_line = savedLine;
    m_unit = savedUnit;
    if (p->resultSlot >= 0)
        return std::move(nf.slots[p->resultSlot]);
    return Value();
}

void Interp::setConstants(const std::vector<const ConstStmt *> &consts, Frame &f)
{
    for (const ConstStmt *s : consts) {
        m_line = s->line;
        for (const auto &[target, value] : s->items) {
            Value v = eval(value.get(), f);
            if (Value *var = variableOf(target.get(), f)) *var = std::move(v);
        }
    }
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
    tick();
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
    case SK::Const: // set when the piece or procedure was entered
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
            tick(); // an empty body runs no statement: the loop itself counts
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
            tick();
            const Flow fl = execBlock(st->body, f);
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    }
    case SK::With: {
        const auto *st = static_cast<const WithStmt *>(s);
        Value obj = eval(st->object.get(), f);
        if (!obj.isObject()) raise(err::ObjectRequired); // Nothing fails only when a member is used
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

namespace {
// The number of elements of an array with these upper bounds.
size_t elementCount(const std::vector<qint32> &upper)
{
    qsizetype total = 1;
    for (qint32 u : upper) {
        if (u < -1) raise(err::Subscript);
        total *= qsizetype(u) + 1;
        if (total > MaxArrayItems) raise(err::OutOfMemory);
    }
    return size_t(total);
}
} // namespace

Value Interp::newArray(const std::vector<qint32> &upper)
{
    const size_t total = elementCount(upper);
    auto *a = new ArrayData;
    a->upper = upper;
    a->items.resize(total);
    return Value::array(a);
}

void Interp::execDim(const DimStmt *s, Frame &f)
{
    for (const DimItem &item : s->items) {
        if (!item.isArray && s->kind == SK::Dim) continue;
        Value *var = variableOf(item.target.get(), f);
        if (!var) raise(err::IllegalAssign);
        // Dim declares once: run again (in a loop) it leaves the array as it is.
        if (s->kind == SK::Dim && var->isArray()) continue;
        if (s->kind == SK::Dim && item.dims.empty()) {
            *var = Value::array(new ArrayData);
            continue;
        }
        std::vector<qint32> upper;
        for (const auto &d : item.dims) upper.push_back(toLong(eval(d.get(), f)));
        // The bounds are read first: ReDim fixed("abc") is a type mismatch.
        if (s->kind == SK::ReDim && var->isArray() && var->asArray()->fixed) raise(err::ArrayFixed);
        if (s->kind == SK::Dim) {
            *var = newArray(upper);
            var->asArray()->fixed = true;
            continue;
        }
        if (s->preserve && var->isArray() && !var->asArray()->upper.empty()) {
            const ArrayData *old = var->asArray();
            if (old->upper.size() != upper.size()) raise(err::Subscript);
            for (size_t d = 0; d + 1 < upper.size(); ++d)
                if (old->upper[d] != upper[d]) raise(err::Subscript);
            // Only the last, outermost dimension changes: the elements kept stay where they are,
            // and an array held by nothing else grows in place (amortised constant time).
            const size_t total = elementCount(upper);
            ArrayData *a = var->mutableArray();
            a->upper = std::move(upper);
            a->items.resize(total);
            continue;
        }
        *var = newArray(upper);
    }
}

} // namespace vbs
