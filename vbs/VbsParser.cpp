#include "vbs/VbsParser.h"

#include "vbs/VbsError.h"
#include "vbs/VbsLexer.h"

#include <algorithm>
#include <functional>

namespace vbs {

namespace {

constexpr int MaxNesting = 200;        // deeper expressions or blocks are refused, not recursed into
constexpr int MaxStatementNodes = 10000; // operators and member accesses in one statement

class Parser {
public:
    explicit Parser(const QString &code) : m_tokens(tokenize(code)) {}

    std::shared_ptr<Unit> run(const QString &code)
    {
        m_unit = std::make_shared<Unit>();
        m_unit->source = code;
        m_unit->code = parseBlock([](const Token &) { return false; }, true);
        if (cur().kind != Tok::EndOfCode)
            fail(err::ExpectedStatement);
        m_unit->frameSize = m_hiddenCount;
        return m_unit;
    }

private:
    // ---- tokens
    const Token &cur() const { return m_tokens[m_pos]; }
    const Token &ahead(int n = 1) const { return m_tokens[std::min(m_pos + n, m_tokens.size() - 1)]; }
    void next() { if (m_pos + 1 < m_tokens.size()) ++m_pos; }
    bool isKw(Kw k) const { return cur().kind == Tok::Word && cur().kw == k; }
    bool isWord(const char *lower) const { return cur().kind == Tok::Word && cur().lower == QLatin1String(lower); }
    bool isOp(const char *op) const { return cur().kind == Tok::Op && cur().text == QLatin1String(op); }
    bool atEndOfStatement() const { return cur().kind == Tok::EndOfStatement || cur().kind == Tok::EndOfCode; }
    bool atNewLine() const { return cur().kind == Tok::EndOfCode || (cur().kind == Tok::EndOfStatement && cur().text == u"\n"); }

    [[noreturn]] void fail(int number) const
    {
        ScriptError e;
        e.number = number;
        e.description = errorDescription(number);
        e.line = cur().line;
        e.column = cur().column;
        throw e;
    }

    void expectKw(Kw k, int error) { if (!isKw(k)) fail(error); next(); }
    void expectOp(const char *op, int error) { if (!isOp(op)) fail(error); next(); }
    void expectEndOfStatement() { if (!atEndOfStatement()) fail(err::ExpectedEndOfStatement); }
    void skipSeparators() { while (cur().kind == Tok::EndOfStatement) next(); }

    template<class T, class... A> std::unique_ptr<T> node(A... args)
    {
        auto n = std::make_unique<T>(args...);
        n->line = cur().line;
        n->column = cur().column;
        return n;
    }

    // A name: any word that is not reserved.
    const Token &expectName()
    {
        if (cur().kind != Tok::Word || cur().kw != Kw::None)
            fail(err::ExpectedIdent);
        const Token &t = cur();
        next();
        return t;
    }

    struct Depth {
        explicit Depth(Parser &p) : parser(p) { if (++parser.m_depth > MaxNesting) parser.fail(err::OutOfStack); }
        ~Depth() { --parser.m_depth; }
        Parser &parser;
    };

    // ---- blocks
    Block parseBlock(const std::function<bool(const Token &)> &stop, bool topLevel = false)
    {
        Depth depth(*this);
        Block block;
        while (true) {
            skipSeparators();
            if (cur().kind == Tok::EndOfCode || stop(cur()))
                return block;
            if (StmtPtr s = parseStatement(topLevel))
                block.push_back(std::move(s));
            expectEndOfStatement();
        }
    }

    bool isEnd(Kw what) const { return isKw(Kw::End) && ahead().kind == Tok::Word && ahead().kw == what; }
    std::function<bool(const Token &)> stopAtEnd(Kw what) const
    {
        return [this, what](const Token &) { return isEnd(what); };
    }
    void expectEnd(Kw what, int error)
    {
        if (!isEnd(what)) fail(cur().kind == Tok::EndOfCode ? err::ExpectedEnd : error);
        next();
        next();
    }

    // The block being parsed, for "End ..." lines that close the wrong one.
    struct OpenBlock {
        OpenBlock(Parser &p, int error) : parser(p) { parser.m_openBlocks.push_back(error); }
        ~OpenBlock() { parser.m_openBlocks.pop_back(); }
        Parser &parser;
    };

    StmtPtr parseStatement(bool topLevel)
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
        case Kw::Private: return parseAccessStatement(topLevel);
        case Kw::Sub:
        case Kw::Function:
            if (!topLevel || m_proc) fail(err::Syntax);
            parseProcedure(true, false, nullptr);
            return nullptr;
        case Kw::Class:
            if (!topLevel || m_proc) fail(err::Syntax);
            parseClass();
            return nullptr;
        case Kw::Property: fail(err::MustBeInClass);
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
            s->call = parsePostfix(false);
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

    static bool isCallable(const Expr &e)
    {
        return e.kind == EK::Ident || e.kind == EK::Member || e.kind == EK::Apply;
    }

    StmtPtr parseAssignOrCall()
    {
        const int line = cur().line, column = cur().column;
        ExprPtr head = parsePostfix(true);
        if (!isCallable(*head) && head->kind != EK::Me)
            fail(err::ExpectedStatement);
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
        if (atEndOfStatement() || isKw(Kw::Else)) {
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

    static ExprList *argsOf(Expr &e)
    {
        if (e.kind == EK::Ident) return &static_cast<IdentExpr &>(e).args;
        if (e.kind == EK::Member) return &static_cast<MemberExpr &>(e).args;
        if (e.kind == EK::Apply) return &static_cast<ApplyExpr &>(e).args;
        return nullptr;
    }
    static bool hasArgs(const Expr &e)
    {
        if (e.kind == EK::Ident) return static_cast<const IdentExpr &>(e).hasArgs;
        if (e.kind == EK::Member) return static_cast<const MemberExpr &>(e).hasArgs;
        return true;
    }
    static void setHasArgs(Expr &e)
    {
        if (e.kind == EK::Ident) static_cast<IdentExpr &>(e).hasArgs = true;
        if (e.kind == EK::Member) static_cast<MemberExpr &>(e).hasArgs = true;
    }

    // x = x & a & b: remember a, b to append in place.
    static void detectAppend(AssignStmt &s)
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

    // ---- declarations
    void declareLocal(const Token &nameTok)
    {
        if (m_proc) {
            if (m_proc->locals.contains(nameTok.lower)) failAt(nameTok, err::NameRedefined);
            const int slot = int(m_proc->locals.size());
            m_proc->locals.insert(nameTok.lower, slot);
        } else {
            for (const auto &g : m_unit->globals)
                if (g.first == nameTok.lower) failAt(nameTok, err::NameRedefined);
            m_unit->globals.emplace_back(nameTok.lower, nameTok.line);
        }
    }

    [[noreturn]] void failAt(const Token &t, int number) const
    {
        ScriptError e;
        e.number = number;
        e.description = errorDescription(number);
        e.line = t.line;
        e.column = t.column;
        throw e;
    }

    std::unique_ptr<IdentExpr> identFromName(const Token &t)
    {
        auto id = std::make_unique<IdentExpr>();
        id->line = t.line;
        id->column = t.column;
        id->name = t.text;
        id->lower = t.lower;
        m_idents.push_back(id.get());
        return id;
    }

    ExprList parseDims()
    {
        ExprList dims;
        next(); // (
        if (isOp(")")) { next(); return dims; }
        while (true) {
            dims.push_back(parseExpression());
            if (isOp(",")) { next(); continue; }
            expectOp(")", err::ExpectedRParen);
            return dims;
        }
    }

    StmtPtr parseDim()
    {
        auto s = node<DimStmt>(SK::Dim);
        while (true) {
            const Token &name = expectName();
            declareLocal(name);
            DimItem item;
            item.target = identFromName(name);
            if (isOp("(")) {
                item.isArray = true;
                item.dims = parseDims();
            }
            s->items.push_back(std::move(item));
            if (!isOp(",")) break;
            next();
        }
        return s;
    }

    StmtPtr parseReDim()
    {
        auto stmt = node<DimStmt>(SK::ReDim);
        next();
        if (isWord("preserve")) { stmt->preserve = true; next(); }
        while (true) {
            DimItem item;
            item.target = identFromName(expectName());
            if (!isOp("(")) fail(err::ExpectedLParen);
            item.isArray = true;
            item.dims = parseDims();
            if (item.dims.empty()) fail(err::ExpectedExpression);
            stmt->items.push_back(std::move(item));
            if (!isOp(",")) break;
            next();
        }
        return stmt;
    }

    StmtPtr parseConst()
    {
        auto s = node<ConstStmt>();
        while (true) {
            const Token &name = expectName();
            declareLocal(name);
            (m_proc ? m_proc->constants : m_unit->constants).insert(name.lower);
            auto target = identFromName(name);
            expectOp("=", err::ExpectedEquals);
            s->items.emplace_back(std::move(target), parseExpression());
            if (!isOp(",")) break;
            next();
        }
        return s;
    }

    StmtPtr parseAccessStatement(bool topLevel)
    {
        const bool isPublic = isKw(Kw::Public);
        next();
        bool isDefault = false;
        if (isWord("default")) { isDefault = true; next(); }
        if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
            if (!topLevel || m_proc) fail(err::Syntax);
            if (isKw(Kw::Property)) fail(err::MustBeInClass);
            parseProcedure(isPublic, isDefault, nullptr);
            return nullptr;
        }
        if (isDefault) fail(err::Syntax);
        if (m_proc) fail(err::Syntax); // Public/Private inside a procedure
        if (isKw(Kw::Const)) { next(); return parseConst(); }
        return parseDim();
    }

    ProcDecl *parseProcedure(bool isPublic, bool isDefault, ClassDecl *cls)
    {
        auto proc = std::make_unique<ProcDecl>();
        proc->line = cur().line;
        proc->column = cur().column;
        proc->isPublic = isPublic;
        proc->isDefault = isDefault;
        proc->unit = m_unit.get();
        proc->cls = cls;
        Kw endKw = Kw::Sub;
        int endError = err::ExpectedSub;
        if (isKw(Kw::Sub)) {
            proc->kind = ProcDecl::Sub;
        } else if (isKw(Kw::Function)) {
            proc->kind = ProcDecl::Function;
            endKw = Kw::Function;
            endError = err::ExpectedFunction;
        } else {
            next(); // Property
            endKw = Kw::Property;
            endError = err::ExpectedProperty;
            if (isWord("get")) proc->kind = ProcDecl::PropertyGet;
            else if (isWord("let")) proc->kind = ProcDecl::PropertyLet;
            else if (isKw(Kw::Set)) proc->kind = ProcDecl::PropertySet;
            else fail(err::ExpectedLetSetGet);
        }
        next();
        const Token &name = expectName();
        proc->name = name.text;
        proc->lower = name.lower;
        if (isOp("(")) {
            next();
            while (!isOp(")")) {
                Param p;
                if (isKw(Kw::ByVal)) { p.byVal = true; next(); }
                else if (isKw(Kw::ByRef)) next();
                const Token &pn = expectName();
                p.name = pn.text;
                p.lower = pn.lower;
                if (isOp("(")) { next(); expectOp(")", err::ExpectedRParen); }
                if (proc->locals.contains(p.lower)) failAt(pn, err::NameRedefined);
                proc->locals.insert(p.lower, int(proc->params.size()));
                proc->params.push_back(p);
                if (isOp(",")) { next(); if (isOp(")")) fail(err::ExpectedIdent); continue; }
                if (!isOp(")")) fail(err::ExpectedRParen);
            }
            next();
        }
        if (proc->kind == ProcDecl::Function || proc->kind == ProcDecl::PropertyGet) {
            proc->resultSlot = int(proc->locals.size());
            proc->locals.insert(proc->lower, proc->resultSlot);
        }
        if ((proc->kind == ProcDecl::PropertyLet || proc->kind == ProcDecl::PropertySet) && proc->params.empty())
            fail(err::Syntax);
        expectEndOfStatement();

        OpenBlock open(*this, endError);
        ProcDecl *saved = m_proc;
        const int savedHidden = m_hiddenCount;
        std::vector<IdentExpr *> savedIdents;
        savedIdents.swap(m_idents);
        m_proc = proc.get();
        m_hiddenCount = 0;
        proc->body = parseBlock(stopAtEnd(endKw));
        expectEnd(endKw, endError);
        // Names used but never declared get slots of their own: implicit locals.
        QHash<QString, int> implicit;
        const int declared = int(proc->locals.size());
        for (IdentExpr *id : m_idents) {
            if (proc->locals.contains(id->lower)) continue;
            auto it = implicit.find(id->lower);
            if (it == implicit.end()) it = implicit.insert(id->lower, declared + int(implicit.size()));
            id->implicitSlot = it.value();
        }
        proc->hiddenBase = declared + int(implicit.size());
        proc->frameSize = proc->hiddenBase + m_hiddenCount;
        m_proc = saved;
        m_hiddenCount = savedHidden;
        m_idents.swap(savedIdents);

        ProcDecl *raw = proc.get();
        if (cls) {
            cls->procs.push_back(std::move(proc));
        } else {
            for (const auto &p : m_unit->procs)
                if (p->lower == raw->lower) failAt(name, err::NameRedefined);
            m_unit->procs.push_back(std::move(proc));
        }
        return raw;
    }

    void parseClass()
    {
        auto cls = std::make_unique<ClassDecl>();
        cls->line = cur().line;
        cls->column = cur().column;
        cls->unit = m_unit.get();
        next();
        const Token &name = expectName();
        cls->name = name.text;
        cls->lower = name.lower;
        expectEndOfStatement();
        while (true) {
            skipSeparators();
            if (cur().kind == Tok::EndOfCode) fail(err::ExpectedClass);
            if (isEnd(Kw::Class)) break;
            bool isPublic = true;
            bool isDefault = false;
            bool explicitAccess = false;
            if (isKw(Kw::Public) || isKw(Kw::Private)) {
                isPublic = isKw(Kw::Public);
                explicitAccess = true;
                next();
                if (isWord("default")) {
                    if (!isPublic) fail(1057);
                    isDefault = true;
                    next();
                }
            }
            if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
                ProcDecl *p = parseProcedure(isPublic, isDefault, cls.get());
                addClassProc(*cls, p);
            } else if (isKw(Kw::Dim) || explicitAccess) {
                if (isDefault) fail(err::Syntax);
                if (isKw(Kw::Dim)) next();
                parseFields(*cls, isPublic);
            } else {
                fail(err::ExpectedStatement);
            }
            expectEndOfStatement();
        }
        expectEnd(Kw::Class, err::ExpectedClass);
        for (const auto &c : m_unit->classes)
            if (c->lower == cls->lower) failAt(name, err::NameRedefined);
        m_unit->classes.push_back(std::move(cls));
    }

    void parseFields(ClassDecl &cls, bool isPublic)
    {
        while (true) {
            const Token &name = expectName();
            if (cls.members.contains(name.lower)) failAt(name, err::NameRedefined);
            FieldDecl f;
            f.name = name.text;
            f.lower = name.lower;
            f.isPublic = isPublic;
            if (isOp("(")) {
                f.isArray = true;
                next();
                while (!isOp(")")) {
                    if (cur().kind != Tok::Number) fail(err::ExpectedInteger);
                    const double bound = cur().value.type() == VT::Double ? cur().value.asDouble()
                                         : cur().value.type() == VT::Long ? cur().value.asInt32() : cur().value.asInt16();
                    // A literal beyond a Long is no array bound (and would not convert).
                    if (!(bound >= 0 && bound <= 2147483647.0)) fail(err::ExpectedInteger);
                    f.dims.push_back(int(bound));
                    next();
                    if (isOp(",")) next();
                    else if (!isOp(")")) fail(err::ExpectedRParen);
                }
                next();
            }
            ClassMember m;
            m.isPublic = isPublic;
            m.field = int(cls.fields.size());
            cls.members.insert(f.lower, m);
            cls.fields.push_back(f);
            if (!isOp(",")) break;
            next();
        }
    }

    void addClassProc(ClassDecl &cls, ProcDecl *p)
    {
        ClassMember &m = cls.members[p->lower];
        if (m.field >= 0 || m.method) fail(err::NameRedefined);
        ProcDecl **place = nullptr;
        switch (p->kind) {
        case ProcDecl::Sub:
        case ProcDecl::Function:
            if (m.get || m.let || m.set) fail(err::NameRedefined);
            place = &m.method;
            break;
        case ProcDecl::PropertyGet: place = &m.get; break;
        case ProcDecl::PropertyLet: place = &m.let; break;
        case ProcDecl::PropertySet: place = &m.set; break;
        }
        if (*place) fail(err::NameRedefined);
        *place = p;
        m.isPublic = p->isPublic || m.isPublic;
        if (p->isDefault) {
            if (!cls.defaultMember.isEmpty() && cls.defaultMember != p->lower) fail(err::MultipleDefault);
            cls.defaultMember = p->lower;
        }
        if (p->lower == u"class_initialize" || p->lower == u"class_terminate") {
            if (!p->params.empty()) fail(err::InitTermArgs);
            if (p->kind == ProcDecl::Sub)
                (p->lower == u"class_initialize" ? cls.initialize : cls.terminate) = p;
        }
    }

    // ---- control statements
    StmtPtr parseIf()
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

    Block parseLineStatements()
    {
        Depth depth(*this);
        Block block;
        while (true) {
            if (atNewLine() || isKw(Kw::Else) || isEnd(Kw::If))
                return block;
            if (cur().kind == Tok::EndOfStatement) { next(); continue; } // ':'
            if (StmtPtr st = parseStatement(false))
                block.push_back(std::move(st));
            if (!atEndOfStatement() && !isKw(Kw::Else) && !isEnd(Kw::If))
                fail(err::ExpectedEndOfStatement);
        }
    }

    StmtPtr parseSelect()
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

    StmtPtr parseFor()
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

    StmtPtr parseDo()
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

    StmtPtr parseWhile()
    {
        auto s = node<WhileStmt>();
        next();
        s->cond = parseExpression();
        s->body = parseBlock([this](const Token &) { return isKw(Kw::Wend); });
        expectKw(Kw::Wend, err::ExpectedWend);
        return s;
    }

    StmtPtr parseWith()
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

    StmtPtr parseExit()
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

    StmtPtr parseOnError()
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

    // ---- expressions, lowest precedence first
    ExprPtr parseExpression() { Depth d(*this); return parseImp(); }

    // Long operator chains make deep trees without nesting: they are counted instead.
    void countNode()
    {
        if (++m_statementNodes > MaxStatementNodes) fail(err::OutOfStack);
    }

    ExprPtr binary(BinOp op, ExprPtr l, ExprPtr r, int line, int column)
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

    static bool isLiteralOperand(const Expr &e)
    {
        if (e.kind != EK::Literal) return false;
        const VT t = static_cast<const LiteralExpr &>(e).value.type();
        return t == VT::String || t == VT::Integer || t == VT::Long || t == VT::Double || t == VT::Date;
    }

    bool atToken(Kw kw) const { return isKw(kw); }
    bool atToken(const char *op) const { return isOp(op); }

    // One left-associative level: operands of the next level joined by any of its operators,
    // each a keyword (Kw) or an operator's text.
    template<class Next>
    ExprPtr leftAssoc(Next nextLevel, std::initializer_list<std::pair<Kw, BinOp>> ops)
    {
        return leftAssocOf(nextLevel, ops);
    }
    template<class Next>
    ExprPtr leftAssoc(Next nextLevel, std::initializer_list<std::pair<const char *, BinOp>> ops)
    {
        return leftAssocOf(nextLevel, ops);
    }
    template<class Next, class Token>
    ExprPtr leftAssocOf(Next nextLevel, std::initializer_list<std::pair<Token, BinOp>> ops)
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

    ExprPtr parseImp() { return leftAssoc(&Parser::parseEqv, {{Kw::Imp, BinOp::Imp}}); }
    ExprPtr parseEqv() { return leftAssoc(&Parser::parseXor, {{Kw::Eqv, BinOp::Eqv}}); }
    ExprPtr parseXor() { return leftAssoc(&Parser::parseOr, {{Kw::Xor, BinOp::Xor}}); }
    ExprPtr parseOr() { return leftAssoc(&Parser::parseAnd, {{Kw::Or, BinOp::Or}}); }
    ExprPtr parseAnd() { return leftAssoc(&Parser::parseNot, {{Kw::And, BinOp::And}}); }

    ExprPtr parseNot()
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

    BinOp comparisonOp() const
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

    ExprPtr parseComparison()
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

    ExprPtr parseConcat() { return leftAssoc(&Parser::parseAdditive, {{"&", BinOp::Concat}}); }
    ExprPtr parseAdditive() { return leftAssoc(&Parser::parseMod, {{"+", BinOp::Add}, {"-", BinOp::Sub}}); }
    ExprPtr parseMod() { return leftAssoc(&Parser::parseIntDiv, {{Kw::Mod, BinOp::Mod}}); }
    ExprPtr parseIntDiv() { return leftAssoc(&Parser::parseMul, {{"\\", BinOp::IntDiv}}); }
    ExprPtr parseMul() { return leftAssoc(&Parser::parseUnary, {{"*", BinOp::Mul}, {"/", BinOp::Div}}); }

    ExprPtr parseUnary()
    {
        if (isOp("-") || isOp("+")) {
            Depth d(*this);
            const bool minus = isOp("-");
            const int line = cur().line, column = cur().column;
            next();
            ExprPtr operand = parseUnary();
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
        return parsePow();
    }

    ExprPtr parsePow()
    {
        ExprPtr l = parsePostfix(false);
        while (isOp("^")) {
            const int line = cur().line, column = cur().column;
            next();
            ExprPtr r;
            if (isOp("-") || isOp("+")) r = parseUnaryPowOperand();
            else r = parsePostfix(false);
            l = binary(BinOp::Pow, std::move(l), std::move(r), line, column);
        }
        return l;
    }

    // 2 ^ -1: a sign right after ^ applies to the next operand only.
    ExprPtr parseUnaryPowOperand()
    {
        Depth d(*this);
        const bool minus = isOp("-");
        const int line = cur().line, column = cur().column;
        next();
        ExprPtr operand = (isOp("-") || isOp("+")) ? parseUnaryPowOperand() : parsePostfix(false);
        if (!minus) return operand;
        auto u = std::make_unique<UnaryExpr>(EK::Neg);
        u->line = line;
        u->column = column;
        u->operand = std::move(operand);
        return u;
    }

    ExprList parseArgList(bool parenthesised)
    {
        ExprList args;
        auto endOfArgs = [&] { return parenthesised ? isOp(")") : (atEndOfStatement() || isKw(Kw::Else)); };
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

    ExprPtr parsePostfix(bool statementHead)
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
                if (e->kind != EK::Ident && e->kind != EK::Member && e->kind != EK::Apply)
                    return e; // (expr)(...) is not a call
                next();
                ExprList args = parseArgList(true);
                expectOp(")", err::ExpectedRParen);
                if (!hasArgs(*e)) {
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

    ExprPtr literal(Value v)
    {
        auto l = node<LiteralExpr>();
        l->value = std::move(v);
        next();
        return l;
    }

    ExprPtr parsePrimary()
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
            case Kw::Me: {
                if (!m_proc || !m_proc->cls) fail(err::InvalidMe);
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
                return identFromName(expectName());
            default:
                fail(err::ExpectedExpression);
            }
        default:
            fail(err::ExpectedExpression);
        }
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    int m_statementNodes = 0;
    std::shared_ptr<Unit> m_unit;
    ProcDecl *m_proc = nullptr;
    int m_hiddenCount = 0;
    std::vector<int> m_withSlots;
    std::vector<ExitStmt::What> m_loops;
    std::vector<IdentExpr *> m_idents;
    std::vector<int> m_openBlocks;
};

} // namespace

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
