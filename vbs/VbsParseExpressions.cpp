// Parsing expressions, lowest precedence first: Imp, Eqv, Xor, Or, And, Not, comparisons, &,
// + -, Mod, \, * /, unary signs, ^, then calls, members and indexes, then literals and names.
#include "vbs/VbsParserImpl.h"

namespace vbs {

// Long operator chains make deep trees without nesting: they are counted instead.
void Parser::countNode()
{
    if (++m_statementNodes > MaxStatementNodes) fail(err::OutOfStack);
}

ExprPtr Parser::binary(BinOp op, ExprPtr l, ExprPtr r, int line, int column)
{
    countNode();
    auto b = std::make_unique<BinaryExpr>();
    b->line = line;
    b->column = column;
    b->op = op;
    b->leftLiteral = isLiteralOperand(*l);
    b->rightLiteral = isLiteralOperand(*r);
    b->left = std::move(l);
    b->right = std::move(r);
    return b;
}

bool Parser::isLiteralOperand(const Expr &e)
{
    if (e.kind != EK::Literal) return false;
    const VT t = static_cast<const LiteralExpr &>(e).value.type();
    return t == VT::String || t == VT::Integer || t == VT::Long || t == VT::Double || t == VT::Date;
}

template<class Next>
ExprPtr Parser::leftAssoc(Next nextLevel, std::initializer_list<std::pair<Kw, BinOp>> ops)
{
    return leftAssocOf(nextLevel, ops);
}

template<class Next>
ExprPtr Parser::leftAssoc(Next nextLevel, std::initializer_list<std::pair<const char *, BinOp>> ops)
{
    return leftAssocOf(nextLevel, ops);
}

template<class Next, class Token>
ExprPtr Parser::leftAssocOf(Next nextLevel, std::initializer_list<std::pair<Token, BinOp>> ops)
{
    ExprPtr l = (this->*nextLevel)();
    while (true) {
        const auto hit = std::find_if(ops.begin(), ops.end(), [this](const auto &o) { return atToken(o.first); });
        if (hit == ops.end()) return l;
        const int line = cur().line, column = cur().column;
        next();
        l = binary(hit->second, std::move(l), (this->*nextLevel)(), line, column);
    }
}

ExprPtr Parser::parseImp() { return leftAssoc(&Parser::parseEqv, {{Kw::Imp, BinOp::Imp}}); }
ExprPtr Parser::parseEqv() { return leftAssoc(&Parser::parseXor, {{Kw::Eqv, BinOp::Eqv}}); }
ExprPtr Parser::parseXor() { return leftAssoc(&Parser::parseOr, {{Kw::Xor, BinOp::Xor}}); }
ExprPtr Parser::parseOr() { return leftAssoc(&Parser::parseAnd, {{Kw::Or, BinOp::Or}}); }
ExprPtr Parser::parseAnd() { return leftAssoc(&Parser::parseNot, {{Kw::And, BinOp::And}}); }

ExprPtr Parser::parseNot()
{
    if (isKw(Kw::Not)) {
        Depth d(*this);
        auto u = node<UnaryExpr>(EK::Not);
        next();
        u->operand = parseNot();
        return u;
    }
    return parseComparison();
}

BinOp Parser::comparisonOp() const
{
    if (isKw(Kw::Is)) return BinOp::Is;
    if (cur().kind != Tok::Op) return BinOp::Add;
    const QString &t = cur().text;
    if (t == u"=") return BinOp::Eq;
    if (t == u"<>") return BinOp::Ne;
    if (t == u"<") return BinOp::Lt;
    if (t == u"<=") return BinOp::Le;
    if (t == u">") return BinOp::Gt;
    if (t == u">=") return BinOp::Ge;
    return BinOp::Add;
}

ExprPtr Parser::parseComparison()
{
    ExprPtr l = parseConcat();
    while (true) {
        const BinOp op = comparisonOp();
        if (op == BinOp::Add) return l;
        const int line = cur().line, column = cur().column;
        next();
        l = binary(op, std::move(l), parseConcat(), line, column);
    }
}

ExprPtr Parser::parseConcat() { return leftAssoc(&Parser::parseAdditive, {{"&", BinOp::Concat}}); }
ExprPtr Parser::parseAdditive() { return leftAssoc(&Parser::parseMod, {{"+", BinOp::Add}, {"-", BinOp::Sub}}); }
ExprPtr Parser::parseMod() { return leftAssoc(&Parser::parseIntDiv, {{Kw::Mod, BinOp::Mod}}); }
ExprPtr Parser::parseIntDiv() { return leftAssoc(&Parser::parseMul, {{"\\", BinOp::IntDiv}}); }
ExprPtr Parser::parseMul() { return leftAssoc(&Parser::parsePow, {{"*", BinOp::Mul}, {"/", BinOp::Div}}); }

// ^ is left-associative over signed operands: a sign binds tighter than ^ (-3 ^ 2 is 9, 2 ^ -1 is 0.5).
ExprPtr Parser::parsePow()
{
    ExprPtr l = parseSigned();
    while (isOp("^")) {
        const int line = cur().line, column = cur().column;
        next();
        l = binary(BinOp::Pow, std::move(l), parseSigned(), line, column);
    }
    return l;
}

ExprPtr Parser::parseSigned()
{
    if (!isOp("-") && !isOp("+"))
        return parsePostfix(false);
    Depth d(*this);
    const bool minus = isOp("-");
    const int line = cur().line, column = cur().column;
    next();
    ExprPtr operand = parseSigned();
    if (!minus) return operand;
    if (operand->kind == EK::Literal) {
        auto &lit = static_cast<LiteralExpr &>(*operand);
        if (lit.value.isNumeric()) { lit.value = negate(lit.value); return operand; }
    }
    auto u = std::make_unique<UnaryExpr>(EK::Neg);
    u->line = line;
    u->column = column;
    u->operand = std::move(operand);
    return u;
}

ExprList Parser::parseArgList(bool parenthesised)
{
    ExprList args;
    // Unparenthesised arguments end with the statement, or at an Else or End that follows them
    // on the line (Echo "in" End Sub).
    auto endOfArgs = [&] { return parenthesised ? isOp(")") : (atEndOfStatement() || isKw(Kw::Else) || isKw(Kw::End)); };
    if (endOfArgs()) return args;
    while (true) {
        if (isOp(",") || endOfArgs()) {
            args.push_back(node<UnaryExpr>(EK::Missing));
        } else {
            args.push_back(parseExpression());
        }
        if (isOp(",")) { next(); continue; }
        if (endOfArgs()) return args;
        fail(parenthesised ? err::ExpectedRParen : err::ExpectedEndOfStatement);
    }
}

ExprPtr Parser::parsePostfix(bool statementHead)
{
    Depth d(*this);
    ExprPtr e = parsePrimary();
    while (true) {
        countNode();
        if (isOp(".") && !cur().spaceBefore) {
            next();
            if (cur().kind != Tok::Word) fail(err::ExpectedIdent);
            auto m = std::make_unique<MemberExpr>();
            m->line = cur().line;
            m->column = cur().column;
            m->name = cur().text;
            m->lower = cur().lower;
            m->object = std::move(e);
            next();
            e = std::move(m);
        } else if (isOp("(") && !(statementHead && cur().spaceBefore)) {
            // (f)(x) calls f; ((Array(7)))(0) and (d.Items)(0) index the value in parentheses.
            const bool inParens = e->kind == EK::Paren;
            if (inParens)
                e = unwrapParens(std::move(e));
            else if (e->kind != EK::Ident && e->kind != EK::Member && e->kind != EK::Apply)
                return e; // a literal's value is no callee
            next();
            ExprList args = parseArgList(true);
            expectOp(")", err::ExpectedRParen);
            if (!hasArgs(*e) && (e->kind == EK::Ident || !inParens)) {
                *argsOf(*e) = std::move(args);
                setHasArgs(*e);
            } else {
                auto a = std::make_unique<ApplyExpr>();
                a->line = e->line;
                a->column = e->column;
                a->base = std::move(e);
                a->args = std::move(args);
                e = std::move(a);
            }
        } else {
            return e;
        }
    }
}

ExprPtr Parser::unwrapParens(ExprPtr e)
{
    while (e->kind == EK::Paren)
        e = std::move(static_cast<UnaryExpr &>(*e).operand);
    return e;
}

ExprPtr Parser::literal(Value v)
{
    auto l = node<LiteralExpr>();
    l->value = std::move(v);
    next();
    return l;
}

ExprPtr Parser::parsePrimary()
{
    const Token &t = cur();
    switch (t.kind) {
    case Tok::Number:
    case Tok::String:
    case Tok::Date:
        return literal(t.value);
    case Tok::Op:
        if (t.text == u"(") {
            auto paren = node<UnaryExpr>(EK::Paren);
            next();
            paren->operand = parseExpression();
            expectOp(")", err::ExpectedRParen);
            return paren;
        }
        if (t.text == u".") {
            if (m_withSlots.empty()) fail(err::Syntax);
            next();
            if (cur().kind != Tok::Word) fail(err::ExpectedIdent);
            auto m = node<MemberExpr>();
            m->name = cur().text;
            m->lower = cur().lower;
            m->withSlot = m_withSlots.back();
            next();
            return m;
        }
        fail(err::ExpectedExpression);
    case Tok::Word:
        switch (t.kw) {
        case Kw::True: return literal(Value::boolean(true));
        case Kw::False: return literal(Value::boolean(false));
        case Kw::Empty: return literal(Value());
        case Kw::Null: return literal(Value::null());
        case Kw::Nothing: return literal(Value::nothing());
        case Kw::Me: { // outside a class: the script's global object
            auto e = node<UnaryExpr>(EK::Me);
            next();
            return e;
        }
        case Kw::New: {
            auto n = node<NewExpr>();
            next();
            const Token &name = expectName();
            n->className = name.text;
            n->lower = name.lower;
            return n;
        }
        case Kw::Not: {
            Depth d(*this);
            auto u = std::make_unique<UnaryExpr>(EK::Not);
            u->line = t.line;
            u->column = t.column;
            next();
            u->operand = parseNot();
            return u;
        }
        case Kw::None:
        case Kw::Property:
            return identFromName(expectName());
        default:
            fail(err::ExpectedExpression);
        }
    default:
        fail(err::ExpectedExpression);
    }
}

} // namespace vbs
