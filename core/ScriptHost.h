#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class ClientManager;

// What the client manager needs of its script host: the ten event methods that run the user's
// script procedures, the enabled switch, reloading, and the objects scripts may reach. Every
// event method does nothing while the host is disabled. The real host is ScriptManager.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Reloads the script files and enables the host.
    virtual void Reset() = 0;
    // Registers an object for scripts under a name; false when the name is taken.
    virtual bool AddObject(QObject *object, const QString &name) = 0;
    // Called by a member that scripts call (SendFromScriptToWindow) when it fails: while a script
    // is running, the failure becomes a run-time error at the calling line of that script (this
    // call then does not return). Outside a script it does nothing.
    virtual void raiseScriptError(const QString &/*description*/) {}

    virtual void onChannelMessage(const QString &szSender, const QString &szChannel, const QString &szLine) = 0;
    virtual void onConnectionStatusChange(bool Status) = 0;
    // These four hand a failure of the script call back to the calling handler: false when the
    // procedure is missing or failed (the engine's report has been shown). The handler ends there.
    virtual bool onNotifyList(const QString &szNotifyList) = 0;
    virtual bool onChannelJoin(const QString &szChannel, const QString &szNick) = 0;
    virtual bool onChannelPart(const QString &szChannel, const QString &szNick) = 0;
    virtual bool onBotCommands(QObject *UserOb, const QString &szCommand, const QString &szParams) = 0;
    virtual void onCTCPCommand(const QString &szSender, const QString &szCommand, const QString &szParams) = 0;
    virtual void onChanCommands(QObject *window, const QString &szCommand, const QString &szParams) = 0;
    virtual void onMsgCommands(QObject *window, const QString &szCommand, const QString &szParams) = 0;
    virtual void onConsoleCommands(QObject *window, const QString &szCommand, const QString &szParams) = 0;

    // Events beyond the ten: each runs its procedure only when the loaded scripts define it
    // (so an undefined one costs a flag test) and the host is enabled; a failure is ignored.
    virtual void onPrivateMessage(const QString &/*nick*/, const QString &/*text*/) {}
    virtual void onNotice(const QString &/*nick*/, const QString &/*target*/, const QString &/*text*/) {}
    virtual void onNickChange(const QString &/*oldNick*/, const QString &/*newNick*/) {}
    virtual void onKick(const QString &/*channel*/, const QString &/*nick*/, const QString &/*by*/, const QString &/*reason*/) {}
    virtual void onTopic(const QString &/*channel*/, const QString &/*nick*/, const QString &/*topic*/) {}
    virtual void onMode(const QString &/*target*/, const QString &/*nick*/, const QString &/*modes*/) {}
    virtual void onQuit(const QString &/*nick*/, const QString &/*reason*/) {}
    virtual void onConnect(const QString &/*network*/) {}
    virtual void onDisconnect(const QString &/*network*/) {}
    // Every raw line from the server, as received; asked for only while wantsServerLines().
    virtual void onServerLine(const QString &/*line*/) {}
    virtual bool wantsServerLines() const { return false; }

    // Built-in commands a script took over (BOT.OverrideCommand "/op"): while the host is
    // enabled, the interpreter hands them to the command events instead of running them.
    // Names compare without regard to case, with or without the leading "/". Reset forgets them.
    virtual void overrideCommand(const QString &/*command*/) {}
    virtual bool isOverridden(const QString &/*command*/) const { return false; }
    // The overridden commands, "/"-prefixed and lower-case, sorted (for "/help").
    virtual QStringList overriddenCommands() const { return {}; }

    // Script timers (BOT.SetTimer name, milliseconds, "Procedure" and BOT.KillTimer name): the
    // procedure runs every `milliseconds` while the host is enabled, under the script time limit.
    // Setting a name again replaces that timer; Reset stops them all.
    virtual void setTimer(const QString &/*name*/, int /*milliseconds*/, const QString &/*procedure*/) {}
    virtual void killTimer(const QString &/*name*/) {}

    // Runs one line in the loaded scripts' context: a statement, or "? expression" whose value
    // comes back as text. Errors come back as text too ("Error 13: Type mismatch").
    virtual QString runImmediate(const QString &/*line*/) { return QStringLiteral("Scripting is not available."); }
};

// Creates the script host of a client manager (called once, at the end of its construction).
using ScriptHostFactory = std::function<std::unique_ptr<ScriptHost>(ClientManager &)>;
