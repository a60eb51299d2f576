// The VBScript-dialect engine as a host sees it: add objects and code, run procedures, hear errors.
//
// Usage:
//   VbsEngine engine;
//   engine.setLanguage("VBScript");
//   engine.setAllowUI(true);
//   engine.setErrorHandler([](const VbsError &e) { ... e.number, e.description, e.line, e.lineText ... });
//   engine.addObject("BOT", clientManager, true);
//   engine.addCode(text);                      // false (and the error reported) on a syntax error
//   VbsResult r = engine.run("onChannelJoinEvent", {channel, nick});
//
// Host objects: their Q_PROPERTYs and their public Q_INVOKABLE methods and slots (not QObject's
// own, such as deleteLater) are reached by name without regard to case; overloads are told apart
// by their number of arguments. An exception thrown by a host method becomes error 440; a host
// method raises a numbered script error with raiseInScript (below).
//
// For Each over a host object: its class names a public Q_INVOKABLE method without parameters
// that returns the items in order as a QVariantList (QObject* items become objects) with
// Q_CLASSINFO("ScriptEnumerator", "methodName"), or has a method _NewEnum doing the same. The
// method is called once, when the loop starts: the loop walks that snapshot, so the body may
// remove items from the collection. Any other host object is error 451 "Object not a collection".
//
// Everything runs on the calling thread (one engine per thread; it needs about 1 MB of stack).
// Host methods called by scripts may call back into the engine (run, addCode); reset() from
// inside a running script takes effect for later calls while the running code finishes against
// what it started with. Do not destroy the engine from inside a script call.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace vbs { class Interp; }

struct VbsError {
    int number = 0;          // VBScript's error number (13 "Type mismatch", 1002 "Syntax error" ...)
    QString description;
    QString source;          // "Microsoft VBScript runtime error" / "... compilation error" or Err.Source
    int line = 0;            // 1-based line within the piece of code given to addCode, 0 when unknown
    int column = 0;          // 1-based column for syntax errors, 0 otherwise
    QString lineText;        // the text of that source line
    bool isSyntaxError = false;
    QString sourceName;      // the name the piece of code holding that line was added under
};

struct VbsResult {
    bool ok = false;
    QVariant value;          // the Function's result (invalid for a Sub or on failure)
    VbsError error;          // when !ok
};

class VbsEngine {
public:
    VbsEngine();
    ~VbsEngine();
    VbsEngine(const VbsEngine &) = delete;
    VbsEngine &operator=(const VbsEngine &) = delete;

    // Only "VBScript" (any case) is accepted; returns whether the language was accepted.
    bool setLanguage(const QString &language);
    QString language() const;

    // When false, MsgBox and InputBox raise error 70 "Permission denied".
    void setAllowUI(bool allow);
    bool allowUI() const;

    // A named object for scripts; with membersGlobal its properties and methods are also
    // reachable without the name. Refused (false) for an empty or already used name or a null object.
    // The object is held weakly: once deleted, scripts get error 424 "Object required".
    bool addObject(const QString &name, QObject *object, bool membersGlobal = false);

    // Parses the code and runs its global statements. A syntax error is reported and nothing of
    // the piece is kept; a run-time error in the global statements is reported, the procedures stay.
    // Errors at lines of this piece, then and in later runs, carry `sourceName` (a file name).
    bool addCode(const QString &code, const QString &sourceName = QString());

    // Parses the code and nothing more: its first syntax error, with `sourceName`, if it has one.
    static std::optional<VbsError> syntaxError(const QString &code, const QString &sourceName = QString());

    bool hasProcedure(const QString &name) const;

    // Runs a Sub or Function by name. Arguments: QString, bool, int, qint64, double, QObject*,
    // QStringList/QVariantList (as arrays), QVariantMap (a Dictionary), invalid QVariant (Empty).
    // The result: bool, int, double, QString, QDateTime, QVariantList for an array, QObject* for a
    // host object; invalid for Empty, Null and script objects. A run-time error is reported to the
    // error handler and returned. A missing procedure (error 35) or a wrong argument count
    // (error 450) is returned without a report, so a host can call optional procedures quietly.
    VbsResult run(const QString &procedureName, const QVariantList &args = {});

    // Forgets all code, global variables, procedures, classes and named objects.
    void reset();

    // Called for every reported error (syntax errors in addCode, run-time errors in addCode and run).
    void setErrorHandler(std::function<void(const VbsError &)> handler);
    // MsgBox(prompt, buttons, title): returns the button pressed (vbOK = 1 ... vbNo = 7).
    // Without a handler MsgBox returns vbOK.
    void setMsgBoxHandler(std::function<int(const QString &prompt, int buttons, const QString &title)> handler);
    // InputBox(prompt, title, default): returns the text entered ("" for Cancel).
    void setInputBoxHandler(std::function<QString(const QString &prompt, const QString &title, const QString &defaultText)> handler);

    // A run that goes on longer than this many milliseconds (time in message and input boxes not
    // counted) is stopped with error 17, whatever On Error says; 0 (the default) sets no limit.
    void setTimeLimit(qint64 milliseconds);
    qint64 timeLimit() const;

    VbsError lastError() const;

    // For host methods that scripts call: whether a script is running on this thread, and a way
    // to fail the calling script statement with an error (an empty description takes VBScript's),
    // as Err.Raise would: On Error Resume Next sees it in Err.Number and Err.Description, else
    // the run stops with it at the calling line. raiseInScript throws through the engine: call it
    // only from the host method itself (not from a slot it reaches through a queued connection),
    // only while inScript() is true, and with nothing of your own left to clean up above it.
    static bool inScript();
    // The lower-case names under which scripts reach the members of a host class (its own
    // properties, invokable methods and slots, and the names given with "ScriptMember"), for
    // tools such as an editor that colours them.
    static QStringList scriptMemberNames(const QMetaObject &hostClass);
    [[noreturn]] static void raiseInScript(int number, const QString &description = QString());

private:
    void report(const VbsError &e);
    VbsError failure(int number) const;
    VbsError stopped() const;
    std::unique_ptr<vbs::Interp> m_interp;
    std::function<void(const VbsError &)> m_onError;
    QString m_language = QStringLiteral("VBScript");
    VbsError m_lastError;
};
