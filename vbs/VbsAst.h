// Syntax tree of a piece of code. Every node keeps the line and column it starts at;
// identifiers cache what their name resolves to on first use.
#pragma once

#include "vbs/VbsOps.h"
#include "vbs/VbsValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace vbs {

struct ProcDecl;
struct ClassDecl;
struct ConstStmt;
struct ClassMember;
struct BuiltinDef;
struct Unit;
struct Context;

struct Node {
    int line = 0;
    int column = 0;
};

enum class EK : quint8 { Literal, Ident, Member, Apply, Neg, Not, Binary, New, Me, Paren, Missing };

struct Expr : Node {
    explicit Expr(EK k) : kind(k) {}
    virtual ~Expr() = default;
    EK kind;
};
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

struct LiteralExpr : Expr {
    LiteralExpr() : Expr(EK::Literal) {}
    Value value;
};

// What a bare name means where it is used.
enum class RK : quint8 {
    Unresolved, Local, Field, ClassProc, Global, Proc, Builtin, Constant, HostGlobal, Undefined
};

struct Resolution {
    RK kind = RK::Unresolved;
    bool permanent = false;     // locals and class members never change meaning
    bool readOnly = false;      // a Const
    quint64 generation = 0;
    int index = -1;             // Local, Field: slot; HostGlobal: object number
    Value *global = nullptr;    // Global
    const Value *constant = nullptr;
    ProcDecl *proc = nullptr;
    const ClassMember *member = nullptr;
    const BuiltinDef *builtin = nullptr;
};

struct IdentExpr : Expr {
    IdentExpr() : Expr(EK::Ident) {}
    QString name;
    QString lower;
    bool hasArgs = false;       // written with parentheses
    ExprList args;
    int implicitSlot = -1;      // slot of the implicit local variable in a procedure
    mutable Resolution res;
};

// object.name(args); object is null for ".name" inside With (withSlot then holds the object).
struct MemberExpr : Expr {
    MemberExpr() : Expr(EK::Member) {}
    ExprPtr object;
    int withSlot = -1;
    QString name;
    QString lower;
    bool hasArgs = false;
    ExprList args;
    mutable const ClassDecl *cachedClass = nullptr;   // the class the member was last found in
    mutable const ClassMember *cachedMember = nullptr;
};

// A further argument list applied to a value: a(1)(2), d.Keys()(0).
struct ApplyExpr : Expr {
    ApplyExpr() : Expr(EK::Apply) {}
    ExprPtr base;
    ExprList args;
};

struct UnaryExpr : Expr {
    explicit UnaryExpr(EK k) : Expr(k) {}
    ExprPtr operand;
};

struct BinaryExpr : Expr {
    BinaryExpr() : Expr(EK::Binary) {}
    BinOp op = BinOp::Add;
    bool leftLiteral = false;
    bool rightLiteral = false;
    ExprPtr left, right;
};

struct NewExpr : Expr {
    NewExpr() : Expr(EK::New) {}
    QString className;
    QString lower;
};

enum class SK : quint8 {
    Assign, Call, Dim, ReDim, Const, If, Select, For, ForEach, Do, While, With, Exit, OnError, Erase, Nop
};

struct Stmt : Node {
    explicit Stmt(SK k) : kind(k) {}
    virtual ~Stmt() = default;
    SK kind;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct AssignStmt : Stmt {
    AssignStmt() : Stmt(SK::Assign) {}
    ExprPtr target;
    ExprPtr value;
    bool isSet = false;
    // target = target & a & b ...: appended in place (amortised, not quadratic).
    std::vector<const Expr *> appendParts;
};

struct CallStmt : Stmt {
    CallStmt() : Stmt(SK::Call) {}
    ExprPtr call;
};

struct DimItem {
    std::unique_ptr<IdentExpr> target;
    bool isArray = false;
    ExprList dims;
};

struct DimStmt : Stmt {
    explicit DimStmt(SK k) : Stmt(k) {}  // Dim, ReDim
    bool preserve = false;
    std::vector<DimItem> items;
};

struct ConstStmt : Stmt {
    ConstStmt() : Stmt(SK::Const) {}
    std::vector<std::pair<std::unique_ptr<IdentExpr>, ExprPtr>> items;
};

struct IfStmt : Stmt {
    IfStmt() : Stmt(SK::If) {}
    std::vector<std::pair<ExprPtr, Block>> branches;
    Block elseBlock;
};

struct CaseItem {
    enum Kind { Value, Range, Is } kind = Value;
    BinOp op = BinOp::Eq;
    ExprPtr a, b;
    bool aLiteral = false, bLiteral = false; // for the comparison rule of literals
};

struct SelectStmt : Stmt {
    SelectStmt() : Stmt(SK::Select) {}
    ExprPtr subject;
    std::vector<std::pair<std::vector<CaseItem>, Block>> cases;
    bool hasElse = false;
    Block elseBlock;
};

struct ForStmt : Stmt {
    ForStmt() : Stmt(SK::For) {}
    std::unique_ptr<IdentExpr> var;
    ExprPtr from, to, step;
    Block body;
};

struct ForEachStmt : Stmt {
    ForEachStmt() : Stmt(SK::ForEach) {}
    std::unique_ptr<IdentExpr> var;
    ExprPtr collection;
    Block body;
};

struct DoStmt : Stmt {
    DoStmt() : Stmt(SK::Do) {}
    ExprPtr cond;          // may be null: Do ... Loop
    bool testFirst = true;
    bool until = false;
    Block body;
};

struct WhileStmt : Stmt {
    WhileStmt() : Stmt(SK::While) {}
    ExprPtr cond;
    Block body;
};

struct WithStmt : Stmt {
    WithStmt() : Stmt(SK::With) {}
    ExprPtr object;
    int slot = -1;
    Block body;
};

struct ExitStmt : Stmt {
    enum What { Do, For, Proc } what = Proc;
    ExitStmt() : Stmt(SK::Exit) {}
};

struct OnErrorStmt : Stmt {
    OnErrorStmt() : Stmt(SK::OnError) {}
    bool resumeNext = false;
};

struct EraseStmt : Stmt {
    EraseStmt() : Stmt(SK::Erase) {}
    std::unique_ptr<IdentExpr> target;
};

struct Param {
    QString name;
    QString lower;
    bool byVal = false;
};

struct ProcDecl : Node {
    enum Kind { Sub, Function, PropertyGet, PropertyLet, PropertySet } kind = Sub;
    QString name;
    QString lower;
    bool isPublic = true;
    bool isDefault = false;
    std::vector<Param> params;
    Block body;
    QHash<QString, int> locals;   // parameters, the result, Dim'd names, implicit names
    QSet<QString> constants;      // the locals declared by Const
    QSet<QString> redimmed;       // names only ReDim declares: implicit locals even under Option Explicit
    std::vector<const ConstStmt *> constStmts; // set on entry, wherever they stand in the body
    int resultSlot = -1;          // Function and Property Get: the value assigned to the name
    int hiddenBase = 0;           // first slot of the With objects
    int frameSize = 0;
    const Unit *unit = nullptr;
    ClassDecl *cls = nullptr;
};

struct FieldDecl {
    QString name;
    QString lower;
    bool isPublic = true;
    bool isArray = false;
    std::vector<int> dims;
};

struct ClassMember {
    bool isPublic = true;
    int field = -1;              // a variable, or
    ProcDecl *method = nullptr;  // Sub / Function
    ProcDecl *get = nullptr, *let = nullptr, *set = nullptr;
};

struct ClassDecl : Node {
    QString name;
    QString lower;
    std::vector<FieldDecl> fields;
    QHash<QString, ClassMember> members;
    std::vector<std::unique_ptr<ProcDecl>> procs;
    QString defaultMember;       // lower-case name, empty when none
    ProcDecl *initialize = nullptr;
    ProcDecl *terminate = nullptr;
    const Unit *unit = nullptr;
};

// One piece of code as added by the host.
struct Unit {
    QString source;
    QString name;                 // what the host added the piece under (its file name)
    bool optionExplicit = false;
    Block code;                   // the global statements, run when the piece is added
    int frameSize = 0;            // hidden slots of the global statements (With objects)
    std::vector<std::unique_ptr<ProcDecl>> procs;
    std::vector<std::unique_ptr<ClassDecl>> classes;
    std::vector<std::pair<QString, int>> globals; // Dim'd and Const names with their line
    QSet<QString> constants;      // the globals declared by Const
    std::vector<const ConstStmt *> constStmts; // set before the global statements run
    Context *context = nullptr;   // set when the piece joins an engine's code
    QString lineText(int line) const;
};

} // namespace vbs
