// The tree-walking interpreter: global state of the loaded code, call frames, statements, expressions.
#pragma once

#include "vbs/VbsAst.h"
#include "vbs/VbsError.h"
#include "vbs/VbsValue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace vbs {

class Interp;
Interp *currentInterp();

// Arguments of a built-in function, already evaluated (left-out ones are Missing).
struct Args {
    Value *const *v;
    int n;
    int count() const { return n; }
    bool has(int i) const { return i < n && !v[i]->deref().isMissing(); }
    const Value &operator[](int i) const { return v[i]->deref(); }
};

using BuiltinFn = Value (*)(Interp &, const Args &);
struct BuiltinDef {
    const char *name;
    int minArgs;
    int maxArgs;
    BuiltinFn fn;
};
const BuiltinDef *findBuiltin(const QString &lower);
const Value *findConstant(const QString &lower);

struct HostEntry {
    QString name;
    QString lower;
    QPointer<QObject> object;
    const QMetaObject *meta = nullptr; // kept: a deleted object's members still resolve (to error 424)
    Value wrapper;
    bool membersGlobal = false;
};

// Everything a reset forgets: globals, procedures, classes, named objects, code.
struct Context {
    explicit Context(Interp *in);
    ~Context();
    Value *declareGlobal(const QString &lower);
    void bump();

    Interp *interp;
    quint64 generation;
    bool tearingDown = false;
    std::deque<Value> storage;               // addresses stay valid as globals are added
    QHash<QString, Value *> globals;
    QHash<QString, ProcDecl *> procs;
    QHash<QString, ClassDecl *> classes;
    QSet<QString> constants;
    std::vector<std::shared_ptr<Unit>> units;
    std::vector<HostEntry> hosts;
    std::shared_ptr<ContainerRegistry> containers = std::make_shared<ContainerRegistry>();
};

class ClassInstance;
struct ArgBuf;

struct Frame {
    Value *slots = nullptr;
    Value *hidden = nullptr;     // With objects
    const ProcDecl *proc = nullptr;
    const Unit *unit = nullptr;
    Context *ctx = nullptr;
    ClassInstance *me = nullptr;
    bool resumeNext = false;
};

// Slots of the active calls, in chunks that never move (ByRef parameters point into them).
class SlotStack {
public:
    Value *push(int count);
    void pop(int count);

private:
    static constexpr int ChunkSize = 16384;
    struct Chunk {
        std::unique_ptr<Value[]> values;
        int size;
        int used;
    };
    std::vector<Chunk> m_chunks;
    size_t m_current = 0;
    std::vector<std::pair<size_t, int>> m_marks; // chunk and count of each push
};

class ClassInstance : public Object {
public:
    ClassInstance(const ClassDecl *cls, Context *ctx);
    ~ClassInstance() override;
    QString typeName() const override;
    void clearContents() override;
    Value invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc, const Value *assigned) override;
    bool hasDefaultValue() const override { return !m_cls->defaultMember.isEmpty(); }
    const ClassDecl *decl() const { return m_cls; }
    std::vector<Value> fields;

protected:
    void finalize() override;

private:
    const ClassDecl *m_cls;
    Context *m_ctx;
    std::shared_ptr<ContainerRegistry> m_registry;
};

class ErrObject : public Object {
public:
    QString typeName() const override { return QStringLiteral("ErrObject"); }
    Value invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc, const Value *assigned) override;
    void set(const ScriptError &e);
    void clear() { number = 0; description.clear(); source.clear(); }
    int number = 0;
    QString description;
    QString source;
};

Object *newScriptObject();

enum class Flow : quint8 { Normal, ExitDo, ExitFor, ExitProc };

class Interp {
public:
    Interp();
    ~Interp();

    // ---- used by the engine front end
    std::shared_ptr<Context> context() const { return m_ctx; }
    void resetContext();
    // Declares a piece's procedures, classes and globals, then runs its global statements.
    void addUnit(const std::shared_ptr<Unit> &unit);
    // Execute, ExecuteGlobal, Eval: code given as text while a script runs. In local scope its
    // names reach the calling procedure's variables. Its procedures and classes join the global
    // ones; a piece that declares none is dropped afterwards, and its errors are placed on the
    // calling statement.
    void executeGiven(const std::shared_ptr<Unit> &unit, bool localScope);
    Value callByName(ProcDecl *proc, const std::vector<Value> &args);
    ProcDecl *findProc(const QString &lower) const;

    std::function<int(const QString &, int, const QString &)> msgBox;
    std::function<QString(const QString &, const QString &, const QString &)> inputBox;
    bool allowUI = false;
    // A run (from the outermost entry) that goes on longer than this is stopped; 0: no limit.
    // Time spent in message and input boxes does not count.
    qint64 timeLimitMs = 0;
    // Called at every statement, loop round and call: cheap until the watchdog thread says the
    // limit has come (the clock is read only then, for time spent in message boxes).
    void tick()
    {
        if (m_timeUp.load(std::memory_order_relaxed))
            checkTime();
    }
    // Time spent while this lives (a box waiting for the user) is not counted against the limit.
    struct UiPause {
        explicit UiPause(Interp &in) : interp(in), started(in.m_clock.elapsed()) {}
        ~UiPause() { interp.m_pausedMs += interp.m_clock.elapsed() - started; }
        Interp &interp;
        qint64 started;
    };
    ErrObject *errObject() const { return m_err; }
    Value errValue() const { return Value::object(m_err); }
    Value scriptObject() const { return Value::object(m_script); }
    double rndState = 0.5;     // Rnd's generator state
    double lastRnd = 0;
    bool rndSeeded = false;

    // ---- used by objects and built-ins
    Value callProc(const ProcDecl *proc, ClassInstance *me, Value *const *args, int argc, const Value *assigned);
    Value invokeClassMember(ClassInstance *inst, const ClassMember &m, Object::Access access,
                            Value *const *args, int argc, const Value *assigned);
    Value indexValue(const Value &v, Value *const *args, int argc);
    void assignIndexed(Value &target, Value *const *args, int argc, const Value &value, bool isSet);
    Value newArray(const std::vector<qint32> &upper);
    ClassInstance *currentMe() const { return m_frame ? m_frame->me : nullptr; }
    // The error's line (and piece) when not yet known: the statement running now.
    void locate(ScriptError &e) const;
    int currentLine() const { return m_line; }
    const Unit *currentUnit() const { return m_unit; }

    // Guards against a runaway recursion long before the real stack ends.
    void enterCall();
    void leaveCall() { --m_depth; }
    int depth() const { return m_depth; }
    bool stackExhausted() const
    {
        char probe;
        return reinterpret_cast<uintptr_t>(&probe) < m_stackLimit;
    }

private:
    friend struct InterpScope;
    Flow execBlock(const Block &b, Frame &f);
    void setConstants(const std::vector<const ConstStmt *> &consts, Frame &f);
    Flow exec(const Stmt *s, Frame &f);
    Value eval(const Expr *e, Frame &f);
    Value evalIdent(const IdentExpr *id, Frame &f, bool asCall);
    Value evalMember(const MemberExpr *m, Frame &f, Object::Access access);
    Value invokeInstanceMember(const MemberExpr *m, ClassInstance *inst, Object::Access access,
                               Value *const *args, int argc, const Value *assigned);
    const Resolution &resolve(const IdentExpr *id, Frame &f, bool asCall);
    // The storage of a variable (creating an implicit one), nullptr when the name is no variable.
    Value *variableOf(const IdentExpr *id, Frame &f);
    // elementsByRef: array elements are passed ByRef too (to script procedures).
    void evalArgs(ArgBuf &buf, const ExprList &args, Frame &f, bool elementsByRef = false);
    void writeBackElements(ArgBuf &buf, Frame &f);
    void assign(const AssignStmt *s, Frame &f);
    void doCall(const CallStmt *s, Frame &f);
    void execDim(const DimStmt *s, Frame &f);
    Flow execFor(const ForStmt *s, Frame &f);
    Flow execForEach(const ForEachStmt *s, Frame &f);
    Flow execSelect(const SelectStmt *s, Frame &f);
    bool condition(const Expr *e, Frame &f);
    Value objectOf(const MemberExpr *m, Frame &f);
    Value newInstance(const NewExpr *n, Frame &f);
    bool appendInPlace(const AssignStmt *s, Frame &f);

    std::shared_ptr<Context> m_ctx;
    ErrObject *m_err;
    Object *m_script;               // what Me is outside a class
    SlotStack m_stack;
    Frame *m_frame = nullptr;
    int m_depth = 0;
    uintptr_t m_stackLimit = 0;     // lowest stack address calls and expressions may reach
    int m_line = 0;
    const Unit *m_unit = nullptr;
    int m_entries = 0;

    void checkTime();
    void startClock();
    void stopClock();
    QElapsedTimer m_clock;          // since the outermost entry
    qint64 m_pausedMs = 0;
    std::atomic<bool> m_timeUp{false}; // set by the watchdog at the deadline, and once stopped
    bool m_armed = false;
    bool m_stopped = false;         // once past the limit, every further statement stops too
};

// Makes an interpreter current (for conversions that need an object's default value)
// and sets the stack limit at the outermost entry.
struct InterpScope {
    explicit InterpScope(Interp &in);
    ~InterpScope();
    Interp &interp;
    Interp *previous;
};

} // namespace vbs
