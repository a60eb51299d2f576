// Parsing control statements: If, Select Case, For, Do, While, With, Exit, On Error.
#include "vbs/VbsParserImpl.h"

namespace vbs {

StmtPtr Parser::parseIf()
{
    auto s = node<IfStmt>();
    next();
    ExprPtr cond = parseExpression();
    expectKw(Kw::Then, err::ExpectedThen);
    if (!atNewLine()) {
        // single-line form: If c Then a : b Else d : e
        Block thenBlock = parseLineStatements();
        s->branches.emplace_back(std::move(cond), std::move(thenBlock));
        if (isKw(Kw::Else)) {
            next();
            s->elseBlock = parseLineStatements();
        }
        if (isEnd(Kw::If)) { next(); next(); }
        return s;
    }
    OpenBlock open(*this, err::ExpectedIf);
    auto stop = [this](const Token &) { return isKw(Kw::ElseIf) || isKw(Kw::Else) || isEnd(Kw::If); };
    s->branches.emplace_back(std::move(cond), parseBlock(stop));
    while (isKw(Kw::ElseIf)) {
        next();
        ExprPtr c = parseExpression();
        expectKw(Kw::Then, err::ExpectedThen);
        s->branches.emplace_back(std::move(c), parseBlock(stop));
    }
    if (isKw(Kw::Else)) {
        next();
        s->elseBlock = parseBlock(stopAtEnd(Kw::If));
    }
    expectEnd(Kw::If, err::ExpectedIf);
    return s;
}

Block Parser::parseLineStatements()
{
    Depth depth(*this);
    Block block;
    while (true) {
        if (atNewLine() || isKw(Kw::Else) || isEnd(Kw::If) || atProcedureEnd())
            return block;
        if (cur().kind == Tok::EndOfStatement) { next(); continue; } // ':'
        if (StmtPtr st = parseStatement(false))
            block.push_back(std::move(st));
        if (!atEndOfStatement() && !isKw(Kw::Else) && !isEnd(Kw::If) && !atProcedureEnd())
            fail(err::ExpectedEndOfStatement);
    }
}

StmtPtr Parser::parseSelect()
{
    auto s = node<SelectStmt>();
    next();
    expectKw(Kw::Case, err::ExpectedCase);
    s->subject = parseExpression();
    expectEndOfStatement();
    skipSeparators();
    OpenBlock open(*this, err::ExpectedSelect);
    auto stop = [this](const Token &) { return isKw(Kw::Case) || isEnd(Kw::Select); };
    while (isKw(Kw::Case)) {
        next();
        if (isKw(Kw::Else)) {
            next();
            s->hasElse = true;
            s->elseBlock = parseBlock(stopAtEnd(Kw::Select));
            break;
        }
        std::vector<CaseItem> items;
        while (true) {
            CaseItem item;
            if (isKw(Kw::Is)) {
                next();
                item.kind = CaseItem::Is;
                item.op = comparisonOp();
                if (item.op == BinOp::Is) fail(err::Syntax);
                next();
                item.a = parseConcat();
            } else {
                item.a = parseExpression();
                if (isKw(Kw::To)) {
                    next();
                    item.kind = CaseItem::Range;
                    item.b = parseExpression();
                }
            }
            item.aLiteral = isLiteralOperand(*item.a);
            item.bLiteral = item.b && isLiteralOperand(*item.b);
            items.push_back(std::move(item));
            if (!isOp(",")) break;
            next();
        }
        s->cases.emplace_back(std::move(items), parseBlock(stop));
    }
    expectEnd(Kw::Select, err::ExpectedSelect);
    return s;
}

StmtPtr Parser::parseFor()
{
    const int line = cur().line, column = cur().column;
    next();
    m_loops.push_back(ExitStmt::For);
    StmtPtr result;
    if (isKw(Kw::Each)) {
        next();
        auto s = std::make_unique<ForEachStmt>();
        s->var = identFromName(expectName());
        if (!isWord("in")) fail(err::ExpectedIn);
        next();
        s->collection = parseExpression();
        s->body = parseBlock([this](const Token &) { return isKw(Kw::Next); });
        result = std::move(s);
    } else {
        auto s = std::make_unique<ForStmt>();
        s->var = identFromName(expectName());
        expectOp("=", err::ExpectedEquals);
        s->from = parseExpression();
        expectKw(Kw::To, err::ExpectedTo);
        s->to = parseExpression();
        if (isWord("step")) {
            next();
            s->step = parseExpression();
        }
        s->body = parseBlock([this](const Token &) { return isKw(Kw::Next); });
        result = std::move(s);
    }
    expectKw(Kw::Next, err::ExpectedNext);
    if (cur().kind == Tok::Word && cur().kw == Kw::None) next(); // Next i
    m_loops.pop_back();
    result->line = line;
    result->column = column;
    return result;
}

StmtPtr Parser::parseDo()
{
    auto s = node<DoStmt>();
    next();
    m_loops.push_back(ExitStmt::Do);
    if (isKw(Kw::While) || isKw(Kw::Until)) {
        s->until = isKw(Kw::Until);
        next();
        s->cond = parseExpression();
    }
    s->body = parseBlock([this](const Token &) { return isKw(Kw::Loop); });
    expectKw(Kw::Loop, err::ExpectedLoop);
    if (isKw(Kw::While) || isKw(Kw::Until)) {
        if (s->cond) fail(err::ExpectedEndOfStatement);
        s->until = isKw(Kw::Until);
        s->testFirst = false;
        next();
        s->cond = parseExpression();
    }
    m_loops.pop_back();
    return s;
}

StmtPtr Parser::parseWhile()
{
    auto s = node<WhileStmt>();
    next();
    s->cond = parseExpression();
    s->body = parseBlock([this](const Token &) { return isKw(Kw::Wend); });
    expectKw(Kw::Wend, err::ExpectedWend);
    return s;
}

StmtPtr Parser::parseWith()
{
    auto s = node<WithStmt>();
    next();
    s->object = parseExpression();
    OpenBlock open(*this, err::ExpectedWith);
    s->slot = m_hiddenCount++;
    m_withSlots.push_back(s->slot);
    s->body = parseBlock(stopAtEnd(Kw::With));
    m_withSlots.pop_back();
    expectEnd(Kw::With, err::ExpectedWith);
    return s;
}

StmtPtr Parser::parseExit()
{
    auto s = node<ExitStmt>();
    next();
    auto inLoop = [this](ExitStmt::What w) {
        for (auto l : m_loops) if (l == w) return true;
        return false;
    };
    if (isKw(Kw::Do)) {
        if (!inLoop(ExitStmt::Do)) fail(err::InvalidExit);
        s->what = ExitStmt::Do;
    } else if (isKw(Kw::For)) {
        if (!inLoop(ExitStmt::For)) fail(err::InvalidExit);
        s->what = ExitStmt::For;
    } else if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
        const ProcDecl::Kind k = m_proc ? m_proc->kind : ProcDecl::Sub;
        const bool ok = m_proc && ((isKw(Kw::Sub) && k == ProcDecl::Sub) || (isKw(Kw::Function) && k == ProcDecl::Function)
                                   || (isKw(Kw::Property) && k >= ProcDecl::PropertyGet));
        if (!ok) fail(err::InvalidExit);
        s->what = ExitStmt::Proc;
    } else {
        fail(err::Syntax);
    }
    next();
    return s;
}

StmtPtr Parser::parseOnError()
{
    auto s = node<OnErrorStmt>();
    next();
    if (!isWord("error")) fail(err::Syntax);
    next();
    if (isWord("resume")) {
        next();
        if (!isKw(Kw::Next)) fail(err::Syntax);
        next();
        s->resumeNext = true;
    } else if (isKw(Kw::GoTo)) {
        next();
        if (cur().kind != Tok::Number || cur().text != u"0") fail(err::Syntax);
        next();
    } else {
        fail(err::Syntax);
    }
    return s;
}

} // namespace vbs
