// Parsing a piece of code: the entry point, blocks, and the statements that are no declaration
// and no control structure (assignments, calls, Set, Call, Erase, Option Explicit).
#include "vbs/VbsParser.h"

#include "vbs/VbsParserImpl.h"

namespace vbs {

std::shared_ptr<Unit> Parser::run(const QString &code)
{
    m_unit = std::make_shared<Unit>();
    m_unit->source = code;
    m_unit->code = parseBlock([](const Token &) { return false; }, true);
    if (cur().kind != Tok::EndOfCode)
        fail(err::ExpectedStatement);
    m_unit->frameSize = m_hiddenCount;
    return m_unit;
}

void Parser::fail(int number) const
{
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    e.line = cur().line;
    e.column = cur().column;
    throw e;
}

void Parser::failAt(const Token &t, int number) const
{
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    e.line = t.line;
    e.column = t.column;
    throw e;
}

// A name: any word that is not reserved.
const Token &Parser::expectName()
{
    if (!isName(cur()))
        fail(err::ExpectedIdent);
    const Token &t = cur();
    next();
    return t;
}

Block Parser::parseBlock(const std::function<bool(const Token &)> &stop, bool topLevel, bool sameLineEnd)
{
    Depth depth(*this);
    Block block;
    while (true) {
        skipSeparators();
        if (cur().kind == Tok::EndOfCode || stop(cur()))
            return block;
        if (StmtPtr s = parseStatement(topLevel || !m_proc))
            block.push_back(std::move(s));
        if (sameLineEnd && stop(cur()))
            return block;
        expectEndOfStatement();
    }
}

void Parser::expectEnd(Kw what, int error)
{
    if (!isEnd(what)) fail(cur().kind == Tok::EndOfCode ? err::ExpectedEnd : error);
    next();
    next();
}

StmtPtr Parser::parseStatement(bool declarations)
{
    m_statementNodes = 0;
    const Token &t = cur();
    if (t.kind != Tok::Word && !(t.kind == Tok::Op && t.text == u"."))
        fail(err::ExpectedStatement);
    switch (t.kw) {
    case Kw::Dim: next(); return parseDim();
    case Kw::ReDim: return parseReDim();
    case Kw::Const: next(); return parseConst();
    case Kw::Public:
    case Kw::Private: return parseAccessStatement(declarations);
    case Kw::Sub:
    case Kw::Function:
        if (!declarations) fail(err::Syntax);
        parseProcedure(true, false, nullptr);
        return nullptr;
    case Kw::Class:
        if (!declarations) fail(err::Syntax);
        parseClass();
        return nullptr;
    case Kw::Property:
        if (atPropertyDecl()) fail(err::MustBeInClass);
        return parseAssignOrCall();
    case Kw::End: fail(m_openBlocks.empty() ? err::ExpectedStatement : m_openBlocks.back());
    case Kw::If: return parseIf();
    case Kw::Select: return parseSelect();
    case Kw::For: return parseFor();
    case Kw::Do: return parseDo();
    case Kw::While: return parseWhile();
    case Kw::With: return parseWith();
    case Kw::Exit: return parseExit();
    case Kw::On: return parseOnError();
    case Kw::Option: {
        next();
        if (!isWord("explicit")) fail(err::Syntax);
        next();
        m_unit->optionExplicit = true;
        return nullptr;
    }
    case Kw::Erase: {
        auto s = node<EraseStmt>();
        next();
        s->target = identFromName(expectName());
        return s;
    }
    case Kw::Call: {
        auto s = node<CallStmt>();
        next();
        s->call = unwrapParens(parsePostfix(false));
        if (!isCallable(*s->call)) fail(err::ExpectedIdent);
        return s;
    }
    case Kw::Set: {
        auto s = node<AssignStmt>();
        next();
        s->isSet = true;
        s->target = parsePostfix(false);
        if (!isCallable(*s->target)) fail(err::ExpectedIdent);
        expectOp("=", err::ExpectedEquals);
        s->value = parseExpression();
        return s;
    }
    case Kw::None:
    case Kw::Me:
        if (t.lower == u"stop" && ahead().kind == Tok::EndOfStatement) {
            next();
            return nullptr;
        }
        return parseAssignOrCall();
    default:
        if (t.kind == Tok::Op)
            return parseAssignOrCall();
        fail(err::ExpectedStatement);
    }
}

bool Parser::isCallable(const Expr &e)
{
    return e.kind == EK::Ident || e.kind == EK::Member || e.kind == EK::Apply;
}

StmtPtr Parser::parseAssignOrCall()
{
    const int line = cur().line, column = cur().column;
    ExprPtr head = parsePostfix(true);
    if (!isCallable(*head) && head->kind != EK::Me)
        fail(err::ExpectedStatement);
    if (isOp("(") && cur().spaceBefore && !hasArgs(*head) && statementIndexAhead()) {
        next();
        *argsOf(*head) = parseArgList(true);
        expectOp(")", err::ExpectedRParen);
        setHasArgs(*head);
    }
    if (isOp("=")) {
        next();
        auto s = std::make_unique<AssignStmt>();
        s->line = line;
        s->column = column;
        s->target = std::move(head);
        s->value = parseExpression();
        detectAppend(*s);
        return s;
    }
    auto s = std::make_unique<CallStmt>();
    s->line = line;
    s->column = column;
    if (atEndOfStatement() || isKw(Kw::Else) || isKw(Kw::End)) {
        // name(x) as a statement passes x by value: the parentheses make it an expression.
        ExprList *args = argsOf(*head);
        if (args && args->size() == 1 && (*args)[0]->kind != EK::Missing) {
            auto paren = std::make_unique<UnaryExpr>(EK::Paren);
            paren->line = (*args)[0]->line;
            paren->operand = std::move((*args)[0]);
            (*args)[0] = std::move(paren);
        }
        s->call = std::move(head);
        return s;
    }
    ExprList *args = argsOf(*head);
    if (!args || hasArgs(*head))
        fail(err::ExpectedEndOfStatement);
    *args = parseArgList(false);
    setHasArgs(*head);
    s->call = std::move(head);
    return s;
}

bool Parser::statementIndexAhead()
{
    // An index when the matching ")" is followed by "=" and what follows is one value: with a
    // further argument (ok (a) = 1, "text") the statement is a call.
    int depth = 0;
    bool assigned = false;
    for (size_t i = m_pos; i < m_tokens.size(); ++i) {
        const Token &t = m_tokens[i];
        if (t.kind == Tok::EndOfStatement || t.kind == Tok::EndOfCode || (t.kind == Tok::Word && t.kw == Kw::Else))
            return assigned;
        if (t.kind != Tok::Op) continue;
        if (t.text == u"(") {
            ++depth;
        } else if (t.text == u")") {
            if (--depth == 0 && !assigned) {
                const Token &after = m_tokens[std::min(i + 1, m_tokens.size() - 1)];
                if (after.kind != Tok::Op || after.text != u"=") return false;
                assigned = true;
                ++i;
            }
        } else if (t.text == u"," && depth == 0) {
            return false;
        }
    }
    return false;
}

ExprList *Parser::argsOf(Expr &e)
{
    if (e.kind == EK::Ident) return &static_cast<IdentExpr &>(e).args;
    if (e.kind == EK::Member) return &static_cast<MemberExpr &>(e).args;
    if (e.kind == EK::Apply) return &static_cast<ApplyExpr &>(e).args;
    return nullptr;
}

bool Parser::hasArgs(const Expr &e)
{
    if (e.kind == EK::Ident) return static_cast<const IdentExpr &>(e).hasArgs;
    if (e.kind == EK::Member) return static_cast<const MemberExpr &>(e).hasArgs;
    return true;
}

void Parser::setHasArgs(Expr &e)
{
    if (e.kind == EK::Ident) static_cast<IdentExpr &>(e).hasArgs = true;
    if (e.kind == EK::Member) static_cast<MemberExpr &>(e).hasArgs = true;
}

// x = x & a & b: remember a, b to append in place.
void Parser::detectAppend(AssignStmt &s)
{
    if (s.target->kind != EK::Ident) return;
    const auto &target = static_cast<const IdentExpr &>(*s.target);
    if (target.hasArgs) return;
    std::vector<const Expr *> parts;
    const Expr *e = s.value.get();
    while (e->kind == EK::Binary && static_cast<const BinaryExpr *>(e)->op == BinOp::Concat) {
        parts.push_back(static_cast<const BinaryExpr *>(e)->right.get());
        e = static_cast<const BinaryExpr *>(e)->left.get();
    }
    if (parts.empty() || e->kind != EK::Ident) return;
    const auto &leaf = static_cast<const IdentExpr &>(*e);
    if (leaf.hasArgs || leaf.lower != target.lower) return;
    s.appendParts.assign(parts.rbegin(), parts.rend());
}

std::shared_ptr<Unit> parseUnit(const QString &code)
{
    Parser p(code);
    return p.run(code);
}

QString Unit::lineText(int line) const
{
    if (line < 1) return QString();
    qsizetype start = 0;
    for (int l = 1; l < line; ++l) {
        const qsizetype nl = source.indexOf(u'\n', start);
        if (nl < 0) return QString();
        start = nl + 1;
    }
    qsizetype end = source.indexOf(u'\n', start);
    if (end < 0) end = source.size();
    QString text = source.mid(start, end - start);
    if (text.endsWith(u'\r')) text.chop(1);
    return text;
}

} // namespace vbs
