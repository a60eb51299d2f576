#pragma once

#include <QString>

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
    virtual void onChanCommands(QObject *ChannelWindow, const QString &szCommand, const QString &szParams) = 0;
    virtual void onMsgCommands(QObject *MessageWindow, const QString &szCommand, const QString &szParams) = 0;
    virtual void onConsoleCommands(QObject *ConsoleWindow, const QString &szCommand, const QString &szParams) = 0;
};

// Creates the script host of a client manager (called once, at the end of its construction).
using ScriptHostFactory = std::function<std::unique_ptr<ScriptHost>(ClientManager &)>;
