#pragma once

#include "core/ScriptHost.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QTimer;
class SocketRouter;
class VbsEngine;
struct VbsError;

// The script host: runs the user's event procedures of required.scp and user.scp on the
// VBScript-dialect engine. It starts disabled and without code; Reset loads both files from the
// program directory and enables it. Scripts reach the objects registered with AddObject (the
// client manager as "BOT") by name, and their members also as global names.
//
// Beyond the ten events it runs further event procedures (only those the scripts define),
// repeating timers, built-in commands the scripts took over, and the immediate window's lines.
//
// The host shows nothing itself: its message boxes, and the MsgBox and InputBox of scripts, go
// through the callbacks the window layer installs with setUi. While one of them is open the
// router holds the client's component events back, so no event runs inside a script's box.
class ScriptManager : public ScriptHost
{
public:
    // Where a script error is: the script file (required.scp or user.scp) and the line in it.
    // Empty and 0 when the engine could not tell.
    struct ErrorPlace {
        QString file;
        int line = 0;
        QString description;   // the engine's own words ("Expected 'Then'")
    };

    struct Ui {
        // A modal box with a warning icon and an OK button (the "Script Error" report); `place`
        // lets it lead the user to the line.
        std::function<void(const QString &title, const QString &text, const ErrorPlace &place)> warning;
        // A script's MsgBox: VBScript's buttons and icon flags; returns the button pressed
        // (vbOK = 1 ... vbNo = 7).
        std::function<int(const QString &prompt, int buttons, const QString &title)> messageBox;
        // A script's InputBox: returns the text entered, "" for Cancel.
        std::function<QString(const QString &prompt, const QString &title, const QString &defaultText)> inputBox;
    };

    // The most objects that can be registered.
    static constexpr int MaxObjects = 255;
    // An event procedure still running after this long is stopped with a script error, so a
    // script that never ends cannot freeze the client (time in its message boxes not counted).
    static constexpr int RunTimeLimitMs = 10000;

    // Files are read from programDirectory; router may be null (no events to hold).
    ScriptManager(const QString &programDirectory, SocketRouter *router);
    ~ScriptManager() override;

    // A factory for ClientManager: the host on the client's program directory and router, with ui.
    static ScriptHostFactory factory(Ui ui);

    void setUi(Ui ui);

    bool isEnabled() const override { return Enabled; }
    void setEnabled(bool enabled) override { Enabled = enabled; }
    void Reset() override;
    bool AddObject(QObject *Ob, const QString &szName) override;
    void raiseScriptError(const QString &description) override;

    void onChannelMessage(const QString &szSender, const QString &szChannel, const QString &szLine) override;
    void onConnectionStatusChange(bool Status) override;
    bool onNotifyList(const QString &szNotifyList) override;
    bool onChannelJoin(const QString &szChannel, const QString &szNick) override;
    bool onChannelPart(const QString &szChannel, const QString &szNick) override;
    bool onBotCommands(QObject *UserOb, const QString &szCommand, const QString &szParams) override;
    void onCTCPCommand(const QString &szSender, const QString &szCommand, const QString &szParams) override;
    void onChanCommands(QObject *window, const QString &szCommand, const QString &szParams) override;
    void onMsgCommands(QObject *window, const QString &szCommand, const QString &szParams) override;
    void onConsoleCommands(QObject *window, const QString &szCommand, const QString &szParams) override;

    void onPrivateMessage(const QString &nick, const QString &text) override;
    void onNotice(const QString &nick, const QString &target, const QString &text) override;
    void onNickChange(const QString &oldNick, const QString &newNick) override;
    void onKick(const QString &channel, const QString &nick, const QString &by, const QString &reason) override;
    void onTopic(const QString &channel, const QString &nick, const QString &topic) override;
    void onMode(const QString &target, const QString &nick, const QString &modes) override;
    void onQuit(const QString &nick, const QString &reason) override;
    void onConnect(const QString &network) override;
    void onDisconnect(const QString &network) override;
    void onServerLine(const QString &line) override;
    bool wantsServerLines() const override;

    // Called from a script (BOT.OverrideCommand): an empty name is an error of that script.
    void overrideCommand(const QString &command) override;
    bool isOverridden(const QString &command) const override;
    QStringList overriddenCommands() const override;

    // Called from a script (BOT.SetTimer): an empty name, an interval below 1 ms or a procedure
    // the scripts do not define is an error of that script. A timer whose procedure fails stops
    // (its error is shown once); a tick that comes while a script runs is skipped.
    void setTimer(const QString &name, int milliseconds, const QString &procedure) override;
    void killTimer(const QString &name) override;
    // The names of the running timers, lower-case.
    QStringList timerNames() const;

    QString runImmediate(const QString &line) override;

private:
    // The ten events, then those beyond them, in the order of their procedure names (procedureOf).
    enum class Event {
        ChannelMessage, ConnectionStatusChange, NotifyList, ChannelJoin, ChannelPart, BotCommand, CtcpCommand,
        ChanCommand, MsgCommand, ConsoleCommand,
        PrivateMessage, Notice, NickChange, Kick, Topic, Mode, Quit, Connect, Disconnect, ServerLine, Count
    };
    static const QString &procedureOf(Event event);

    struct Registered {
        QString name;
        QPointer<QObject> object;
    };

    // Runs one of the ten when enabled: true when it ran to its end (or the host is disabled),
    // false when it failed or the scripts do not define it. The arguments become script values
    // only when it runs.
    template <typename... Args>
    bool runEvent(Event event, const Args &...args)
    {
        if (!Enabled)
            return true;
        // A missing procedure is not reported; a run-time error has been, by the engine.
        return defines(event) && run(event, {QVariant(args)...});
    }
    // Runs an event beyond the ten when the scripts define it.
    template <typename... Args>
    void runExtra(Event event, const Args &...args)
    {
        if (Enabled && defines(event))
            run(event, {QVariant(args)...});
    }
    // Runs the event's procedure; what it ran may have defined others.
    bool run(Event event, const QVariantList &args);
    // Whether the loaded code defines the event's procedure; asked of the engine once until
    // code may have changed, so that an event without a procedure costs nothing.
    bool defines(Event event) const;
    // Code was loaded or ran (Execute and ExecuteGlobal can define procedures): ask again.
    void codeMayHaveChanged();
    struct Timer;
    void timerFired(const QString &name);
    void dropTimer(std::map<QString, Timer>::iterator timer);
    void stopTimers();
    void loadFile(const QString &fileName);
    void showScriptError(const VbsError &error);
    // Runs a box of the window layer with the component events held meanwhile.
    template <typename Box> auto withEventsHeld(Box &&box);

    QString m_programDirectory;
    QPointer<SocketRouter> m_router;
    std::unique_ptr<VbsEngine> ScriptEngine;
    bool Enabled = false;
    QList<Registered> Objects;   // in the order of registration; names unique without regard to case
    Ui m_ui;
    enum class Defined : quint8 { Unknown, No, Yes };
    mutable std::array<Defined, size_t(Event::Count)> m_defined{};
    QSet<QString> m_overrides;   // "/op", lower-case
    struct Timer {
        std::unique_ptr<QTimer> timer;
        QString procedure;
    };
    std::map<QString, Timer> m_timers;   // by lower-case name
    QString m_firingTimer;   // the timer whose procedure runs now
    bool m_immediateLoaded = false;   // the immediate window's helpers are in the engine
    bool m_quietErrors = false;       // errors go back to the immediate window, not into a box
};
