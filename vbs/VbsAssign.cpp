// Indexing, assignment, call statements, class members and New.
#include "vbs/VbsArgBuf.h"

#include "vbs/VbsBuiltins.h"
#include "vbs/VbsConvert.h"
#include "vbs/VbsHost.h"
#include "vbs/VbsOps.h"
#include "vbs/VbsRegExp.h"

#include <numeric>

namespace vbs {

namespace {
// The position of an element in an array's flat storage; 9 "Subscript out of range" when the
// subscripts do not fit its dimensions.
size_t ElementIndex(const ArrayData &a, Value *const *args, int argc)
{
    if (argc == 0 || size_t(argc) != a.upper.size()) raise(err::Subscript);
    qsizetype idx = 0, stride = 1;
    for (int d = 0; d < argc; ++d) {
        const qint32 i = toLong(*args[d]);
        if (i < 0 || i > a.upper[size_t(d)]) raise(err::Subscript);
        idx += i * stride;
        stride *= qsizetype(a.upper[size_t(d)]) + 1;
    }
    return size_t(idx);
}
} // namespace

Value Interp::indexValue(const Value &v0, Value *const *args, int argc)
{
    const Value &v = v0.deref();
    if (v.isArray()) {
        const ArrayData *a = v.asArray();
        return a->items[ElementIndex(*a, args, argc)];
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
        const size_t idx = ElementIndex(*target.asArray(), args, argc);
        target.mutableArray()->items[idx] = value;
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

bool Interp::appendInPlace(const AssignStmt *s, Frame &f)
{
    Value *var = variableOf(static_cast<const IdentExpr *>(s->target.get()), f);
    if (!var || !var->isString() || var->oddByte() >= 0)
        return false;
    QString pieces[4];
    std::vector<QString> more;
    const size_t n = s->appendParts.size();
    if (n > 4) more.resize(n);
    QString *out = n > 4 ? more.data() : pieces;
    qsizetype total = 0;
    for (size_t i = 0; i < n; ++i) {
        Value part = eval(s->appendParts[i], f);
        if (part.oddByte() >= 0) { // a byte string shifts what follows it: joined byte by byte
            Value joined = concat(Value::str(std::accumulate(out, out + i, var->asString())), part);
            for (size_t j = i + 1; j < n; ++j) joined = concat(joined, eval(s->appendParts[j], f));
            *var = std::move(joined);
            return true;
        }
        out[i] = toStrOrEmpty(part);
        total += out[i].size();
    }
    if (!var->isString())
        return false;
    if (var->oddByte() >= 0) { // became a byte string meanwhile
        Value joined = *var;
        for (size_t i = 0; i < n; ++i) joined = concat(joined, Value::str(out[i]));
        *var = std::move(joined);
        return true;
    }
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
            if (r.readOnly) raise(err::IllegalAssign);
            Value *var = variableOf(id, f);
            if (id->hasArgs) assignIndexed(*var, b.ptrs, b.n, v, s->isSet);
            else *var = std::move(v);
            return;
        }
        case RK::ClassProc:
            invokeClassMember(f.me, *r.member, access, b.ptrs, b.n, &v);
            return;
        case RK::Builtin:
            if (id->hasArgs && id->lower == u"mid") {
                const Expr *target = id->args.empty() ? nullptr : id->args[0].get();
                if (target && target->kind == EK::Ident && resolve(static_cast<const IdentExpr *>(target), f, false).readOnly)
                    raise(err::IllegalAssign); // Mid(SOME_CONST, 1) = "x"
                assignMid(Args{b.ptrs, b.n}, v);
                return;
            }
            raise(err::IllegalAssign);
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
        if (auto *inst = dynamic_cast<ClassInstance *>(obj.asObject()))
            invokeInstanceMember(m, inst, access, b.ptrs, b.n, &v);
        else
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
    if (!cls && n->lower == u"regexp") return newRegExp(); // a script's own class of the name comes first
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

} // namespace vbs
