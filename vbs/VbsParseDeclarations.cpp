// Parsing declarations: Dim, ReDim, Const, Public/Private, procedures and classes.
#include "vbs/VbsParserImpl.h"

namespace vbs {

void Parser::declareLocal(const Token &nameTok)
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

// ReDim declares a name nothing declared yet (Option Explicit lets it through). In a procedure the
// name stays free until run time: a global of the name is the one resized, else an own local.
void Parser::declareByReDim(const Token &nameTok)
{
    if (m_proc) {
        if (!m_proc->locals.contains(nameTok.lower)) m_proc->redimmed.insert(nameTok.lower);
        return;
    }
    for (const auto &g : m_unit->globals)
        if (g.first == nameTok.lower) return;
    m_unit->globals.emplace_back(nameTok.lower, nameTok.line);
}

std::unique_ptr<IdentExpr> Parser::identFromName(const Token &t)
{
    auto id = std::make_unique<IdentExpr>();
    id->line = t.line;
    id->column = t.column;
    id->name = t.text;
    id->lower = t.lower;
    m_idents.push_back(id.get());
    return id;
}

ExprList Parser::parseDims()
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

StmtPtr Parser::parseDim()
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

StmtPtr Parser::parseReDim()
{
    auto stmt = node<DimStmt>(SK::ReDim);
    next();
    if (isWord("preserve")) { stmt->preserve = true; next(); }
    while (true) {
        DimItem item;
        const Token &name = expectName();
        declareByReDim(name);
        item.target = identFromName(name);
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

StmtPtr Parser::parseConst()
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
    // A constant exists even where its statement never runs (If False Then Const C = 1).
    (m_proc ? m_proc->constStmts : m_unit->constStmts).push_back(s.get());
    return s;
}

StmtPtr Parser::parseAccessStatement(bool declarations)
{
    const bool isPublic = isKw(Kw::Public);
    next();
    bool isDefault = false;
    if (isWord("default")) { isDefault = true; next(); }
    if (isKw(Kw::Sub) || isKw(Kw::Function) || atPropertyDecl()) {
        if (!declarations) fail(err::Syntax);
        if (isKw(Kw::Property)) fail(err::MustBeInClass);
        parseProcedure(isPublic, isDefault, nullptr);
        return nullptr;
    }
    if (isDefault) fail(err::Syntax);
    if (m_proc) fail(err::Syntax); // Public/Private inside a procedure
    if (isKw(Kw::Const)) { next(); return parseConst(); }
    return parseDim();
}

ProcDecl *Parser::parseProcedure(bool isPublic, bool isDefault, ClassDecl *cls)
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
    OpenBlock open(*this, endError);
    ProcDecl *saved = m_proc;
    const int savedHidden = m_hiddenCount;
    std::vector<IdentExpr *> savedIdents;
    savedIdents.swap(m_idents);
    m_proc = proc.get();
    m_hiddenCount = 0;
    proc->body = parseBlock(stopAtEnd(endKw), false, true);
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
        m_unit->procs.push_back(std::move(proc)); // a later one of the same name wins
    }
    return raw;
}

void Parser::parseClass()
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
        if (isKw(Kw::Sub) || isKw(Kw::Function) || atPropertyDecl()) {
            ProcDecl *p = parseProcedure(isPublic, isDefault, cls.get());
            addClassProc(*cls, p);
        } else if (isKw(Kw::Dim) || explicitAccess) {
            if (isDefault) fail(err::Syntax);
            if (isKw(Kw::Dim)) next();
            parseFields(*cls, isPublic);
        } else {
            fail(err::ExpectedStatement);
        }
        if (!isEnd(Kw::Class)) // End Class may follow a member on its line
            expectEndOfStatement();
    }
    expectEnd(Kw::Class, err::ExpectedClass);
    for (const auto &c : m_unit->classes)
        if (c->lower == cls->lower) failAt(name, err::NameRedefined);
    m_unit->classes.push_back(std::move(cls));
}

void Parser::parseFields(ClassDecl &cls, bool isPublic)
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

void Parser::addClassProc(ClassDecl &cls, ProcDecl *p)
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

} // namespace vbs
