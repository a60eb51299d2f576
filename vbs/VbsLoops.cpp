// The counting loops For and For Each, and Select Case.
#include "vbs/VbsInterp.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsOps.h"

namespace vbs {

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
        tick();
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
    std::vector<Value> taken;
    const std::vector<Value> *items = &taken;
    if (coll.isArray()) {
        items = &coll.asArray()->items; // held by coll: later changes to the variable copy it
    } else {
        if (!coll.isObject() || !coll.asObject()) raise(err::NotCollection);
        if (!coll.asObject()->enumerate(*this, taken)) raise(err::NotCollection); // a snapshot
    }
    for (const Value &item : *items) {
        tick();
        var->deref() = item;
        const Flow fl = execBlock(s->body, f);
        if (fl == Flow::ExitFor) return Flow::Normal;
        if (fl != Flow::Normal) return fl;
    }
    // The loop leaves its variable Empty once every item was visited.
    var->deref().clear();
    return Flow::Normal;
}

Flow Interp::execSelect(const SelectStmt *s, Frame &f)
{
    const Value subject = scalar(eval(s->subject.get(), f));
    for (const auto &[items, block] : s->cases) {
        for (const CaseItem &item : items) {
            const Value a = eval(item.a.get(), f);
            const bool lit = item.aLiteral;
            bool match = false;
            if (item.kind == CaseItem::Value) {
                match = compare(subject, a, false, lit) == 0;
            } else if (item.kind == CaseItem::Range) {
                const Value b = eval(item.b.get(), f);
                const int lo = compare(subject, a, false, lit);
                const int hi = compare(subject, b, false, item.bLiteral);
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

} // namespace vbs
