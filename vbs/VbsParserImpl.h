// The recursive-descent parser behind parseUnit, shared by its three source files: statements
// and blocks (VbsParser.cpp, VbsParseControl.cpp), declarations (VbsParseDeclarations.cpp) and
// expressions (VbsParseExpressions.cpp).
#pragma once

#include "vbs/VbsAst.h"
#include "vbs/VbsError.h"
#include "vbs/VbsLexer.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vbs {

constexpr int MaxNesting = 200;        // deeper expressions or blocks are refused, not recursed into
constexpr int MaxStatementNodes = 10000; // operators and member accesses in one statement

class Parser {
public:
    explicit Parser(const QString &code) : m_tokens(tokenize(code)) {}
    std::shared_ptr<Unit> run(const QString &code);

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

    [[noreturn]] void fail(int number) const;
    [[noreturn]] void failAt(const Token &t, int number) const;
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

    // A name: any word that is not reserved ("Property" is reserved only before Get, Let, Set).
    static bool isName(const Token &t) { return t.kind == Tok::Word && (t.kw == Kw::None || t.kw == Kw::Property); }
    const Token &expectName();
    bool atPropertyDecl() const
    {
        return isKw(Kw::Property) && ahead().kind == Tok::Word
            && (ahead().lower == u"get" || ahead().lower == u"let" || ahead().lower == u"set");
    }
    bool atProcedureEnd() const { return isEnd(Kw::Sub) || isEnd(Kw::Function) || isEnd(Kw::Property); }

    struct Depth {
        explicit Depth(Parser &p) : parser(p) { if (++parser.m_depth > MaxNesting) parser.fail(err::OutOfStack); }
        ~Depth() { --parser.m_depth; }
        Parser &parser;
    };

    // ---- blocks and simple statements
    // topLevel: the piece's own statements. sameLineEnd: the block's closing End may follow a
    // statement on its line (a procedure's body: Sub f() x = 1 End Sub).
    Block parseBlock(const std::function<bool(const Token &)> &stop, bool topLevel = false, bool sameLineEnd = false);
    bool isEnd(Kw what) const { return isKw(Kw::End) && ahead().kind == Tok::Word && ahead().kw == what; }
    std::function<bool(const Token &)> stopAtEnd(Kw what) const
    {
        return [this, what](const Token &) { return isEnd(what); };
    }
    void expectEnd(Kw what, int error);

    // The block being parsed, for "End ..." lines that close the wrong one.
    struct OpenBlock {
        OpenBlock(Parser &p, int error) : parser(p) { parser.m_openBlocks.push_back(error); }
        ~OpenBlock() { parser.m_openBlocks.pop_back(); }
        Parser &parser;
    };

    // declarations: procedures and classes may be defined here (outside any procedure).
    StmtPtr parseStatement(bool declarations);
    // A name at the start of a statement followed by a blank and "(": arr (1) = 5 indexes,
    // f (1) passes a value in parentheses.
    bool statementIndexAhead();
    static bool isCallable(const Expr &e);
    StmtPtr parseAssignOrCall();
    static ExprList *argsOf(Expr &e);
    static bool hasArgs(const Expr &e);
    static void setHasArgs(Expr &e);
    static void detectAppend(AssignStmt &s);

    // ---- declarations
    void declareLocal(const Token &nameTok);
    void declareByReDim(const Token &nameTok);
    std::unique_ptr<IdentExpr> identFromName(const Token &t);
    ExprList parseDims();
    StmtPtr parseDim();
    StmtPtr parseReDim();
    StmtPtr parseConst();
    StmtPtr parseAccessStatement(bool topLevel);
    ProcDecl *parseProcedure(bool isPublic, bool isDefault, ClassDecl *cls);
    void parseClass();
    void parseFields(ClassDecl &cls, bool isPublic);
    void addClassProc(ClassDecl &cls, ProcDecl *p);

    // ---- control statements
    StmtPtr parseIf();
    Block parseLineStatements();
    StmtPtr parseSelect();
    StmtPtr parseFor();
    StmtPtr parseDo();
    StmtPtr parseWhile();
    StmtPtr parseWith();
    StmtPtr parseExit();
    StmtPtr parseOnError();

    // ---- expressions, lowest precedence first
    ExprPtr parseExpression() { Depth d(*this); return parseImp(); }
    void countNode();
    ExprPtr binary(BinOp op, ExprPtr l, ExprPtr r, int line, int column);
    static bool isLiteralOperand(const Expr &e);
    bool atToken(Kw kw) const { return isKw(kw); }
    bool atToken(const char *op) const { return isOp(op); }
    template<class Next>
    ExprPtr leftAssoc(Next nextLevel, std::initializer_list<std::pair<Kw, BinOp>> ops);
    template<class Next>
    ExprPtr leftAssoc(Next nextLevel, std::initializer_list<std::pair<const char *, BinOp>> ops);
    template<class Next, class Token>
    ExprPtr leftAssocOf(Next nextLevel, std::initializer_list<std::pair<Token, BinOp>> ops);
    ExprPtr parseImp();
    ExprPtr parseEqv();
    ExprPtr parseXor();
    ExprPtr parseOr();
    ExprPtr parseAnd();
    ExprPtr parseNot();
    BinOp comparisonOp() const;
    ExprPtr parseComparison();
    ExprPtr parseConcat();
    ExprPtr parseAdditive();
    ExprPtr parseMod();
    ExprPtr parseIntDiv();
    ExprPtr parseMul();
    ExprPtr parsePow();
    ExprPtr parseSigned();
    // (f)(x), ((Array(7)))(0): the callee in parentheses is the innermost expression.
    static ExprPtr unwrapParens(ExprPtr e);
    ExprList parseArgList(bool parenthesised);
    ExprPtr parsePostfix(bool statementHead);
    ExprPtr literal(Value v);
    ExprPtr parsePrimary();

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

} // namespace vbs
