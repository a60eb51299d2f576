// Expressions: names, arguments, member reads and the operators.
#include "vbs/VbsArgBuf.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsHost.h"
#include "vbs/VbsOps.h"

#include <cmath>

namespace vbs {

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
            r.readOnly = f.proc->constants.contains(id->lower);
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
        r.readOnly = c.constants.contains(id->lower);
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
            } else if ((!f.unit->optionExplicit || (f.proc && f.proc->redimmed.contains(id->lower))) && !asCall) {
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
    auto *inst = dynamic_cast<ClassInstance *>(obj.asObject());
    evalArgs(b, m->args, f, inst != nullptr);
    Value result = inst ? invokeInstanceMember(m, inst, access, b.ptrs, b.n, nullptr)
                        : obj.asObject()->invoke(*this, m->lower, access, b.ptrs, b.n, nullptr);
    writeBackElements(b, f);
    return result;
}

Value Interp::invokeInstanceMember(const MemberExpr *m, ClassInstance *inst, Object::Access access,
                                   Value *const *args, int argc, const Value *assigned)
{
    // The member is looked up once per place in the code and class, not by name on every use.
    const ClassDecl *cls = inst->decl();
    if (m->cachedClass != cls) {
        const auto it = cls->members.constFind(m->lower);
        m->cachedMember = it == cls->members.constEnd() ? nullptr : &it.value();
        m->cachedClass = cls;
    }
    const ClassMember *member = m->cachedMember;
    if (!member || (!member->isPublic && currentMe() != inst))
        raise(err::NoMember);
    const Value keep = Value::object(inst);
    return invokeClassMember(inst, *member, access, args, argc, assigned);
}

namespace {
// The six comparisons of two plain numbers; false for any other operator.
template<class T>
inline bool compareNumbers(BinOp op, T x, T y, Value &out)
{
    bool result;
    switch (op) {
    case BinOp::Eq: result = x == y; break;
    case BinOp::Ne: result = x != y; break;
    case BinOp::Lt: result = x < y; break;
    case BinOp::Le: result = x <= y; break;
    case BinOp::Gt: result = x > y; break;
    case BinOp::Ge: result = x >= y; break;
    default: return false;
    }
    out = Value::boolean(result);
    return true;
}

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
        default: return compareNumbers(op, x, y, out);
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
    default: return compareNumbers(op, x, y, out);
    }
    if (!std::isfinite(d)) return false;
    out = Value::dbl(d);
    return true;
}
}

Value Interp::eval(const Expr *e, Frame &f)
{
    if (stackExhausted()) // long operator chains recurse here without a call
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
        return f.me ? Value::object(f.me) : scriptObject();
    case EK::Missing:
        return Value::missing();
    }
    return Value();
}

} // namespace vbs
