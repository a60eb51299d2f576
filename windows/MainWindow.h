#pragma once

#include "core/Views.h"
#include "windows/MainWindowDialogs.h"
#include "windows/WindowOrder.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class ActivityTracker;
class ClientManager;
class ChannelListWindow;
class ChildWindow;
class IdentStatusWindow;
class KeyedTabBar;
class NotifyWindow;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class HighlightSound;
class QToolBar;
class ConsoleWindow;
class SplashScreen;
class WindowTree;

// The main frame: the toolbar (Mainbar), the client area with the child windows, the tab strip (Tab1),
// the status bar StatusBar1, the menus, the notify poll and the automatic reconnect. It creates
// the one client manager (m_client) at load and turns its host events into tabs, status texts
// and console lines; it also creates every window the client manager asks for.
class MainWindow : public QMainWindow, public WindowFactory
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "MDI")
public:
    // What the constructor builds. Now: everything. AfterShow: the frame's own controls only, so
    // that a start shows the frame at once; completeStart(), called right after the first show and
    // before anything is painted, then loads the client manager (settings, scripts, the ident and
    // bot servers), its console and the pictures (whose first look-up in the desktop's icon theme
    // reads the theme's index files).
    enum class Start { Now, AfterShow };

    // `dialogs`: the Setup, Bot Setup and script editor windows (none: a bare stand-in).
    explicit MainWindow(std::unique_ptr<MainWindowDialogs> dialogs = {}, QWidget *parent = nullptr,
                        Start start = Start::Now);
    ~MainWindow() override;
    // Start::AfterShow: the rest of the start (once).
    void completeStart();

    ClientManager *client() const { return m_client.get(); }
    MainWindowDialogs *dialogs() const { return m_dialogs.get(); }

    // WindowFactory
    ConsoleView *console() override;
    ConsoleView *createServerWindow(const QString &network) override;
    ChannelView *createChannelWindow() override;
    MessageView *createMessageWindow(const QString &nick) override;
    DccChatView *createDccChatWindow() override;
    DccTransferView *createDccTransferWindow() override;
    quint32 loadBotSetupWindow() override;
    BotUserListView *botUserList() override;
    ChannelListView *channelList() override;
    quint32 loadIdentWindow() override;
    void askAboutOffer(const OfferQuestion &question, std::function<void(OfferAnswer)> answered) override;
    CertificateChoice askAboutCertificate(const QString &host, const QString &details) override;
    void playSound(const QString &path) override;
    void noteActivity(OutputView *view, Activity activity, const QString &line) override;
    void windowOpened(WindowView *window, NetworkSession *session) override;
    void sessionStateChanged(NetworkSession *session) override;

    // The window list (MainWindowList.cpp): the open windows in their order, by network.
    WindowTree *windowTree() const { return m_tree; }
    const WindowOrder &windowOrder() const { return m_order; }
    ChildWindow *windowOfKey(const QString &key) const;
    NetworkSession *sessionOfWindow(const ChildWindow *window) const;
    // The window goes from the list and the tabs (when it closes; again does nothing).
    void forgetWindow(ChildWindow *window);
    // Moves a window within its network's windows; false when it cannot go there.
    bool moveWindow(ChildWindow *window, int step);
    // "tree" (the default), "tabs" or "frame", as the WindowLayout setting ([DISPLAY] LAYOUT) says.
    void applyLayout(const QString &layout);
    QString layout() const { return m_layout; }
    bool isShuttingDown() const { return m_shutDown; }
    // While a window appears behind the active one, its activation by the area is not a visit.
    void setShowingBehind(bool on) { m_showingBehind = on; }
    // Captions for tabs, menus and the list: no formatting codes, and "&" as written.
    static QString DisplayText(const QString &text);

    // Controls, for the conversation windows, scripts and tests.
    KeyedTabBar *tabs() const { return m_tabs; }
    QMdiArea *clientArea() const { return m_area; }
    QToolBar *toolbar() const { return m_toolbar; }
    ActivityTracker *activity() const { return m_activity; }
    QAction *toolbarButton(const QString &key) const;
    QString statusPanel(const QString &key) const;
    ConsoleWindow *consoleWindow() const;
    NotifyWindow *notifyWindow() const;
    ChannelListWindow *channelListWindow() const;
    const QTimer *notifyTimer() const { return &m_notifyTimer; }
    // The active network's reconnect timer.
    const QTimer *reconnectTimer() const;

    // Tabs, as the conversation windows use them.
    void selectTab(const QString &key);      // selects it; a change of selection is a tab click
    void bringUpWindow(const QString &key);  // an entry of the list or the Window menu: always a tab click
    void clearHighlight(const QString &key);
    void removeTab(const QString &key);
    void tabClicked(int index);

    // Commands of the menus and the toolbar.
    void connectCommand();
    void disconnectCommand();
    void exitCommand();
    void showAbout();
    // Help > Contents: the installed manual in the desktop's browser, or a message where it is missing.
    void showManual();
    void openManual(const QString &manual);
    // Where the manual is installed for the shared data folder `sharedData` (empty for none).
    static QString manualIn(const QString &sharedData);
    void toolbarClicked(const QString &key, bool pressed);
    void dccSendPrompt();
    void dccChatPrompt();

    // Timer ticks (the timers call these).
    void notifyPoll();

    // The menu bar of a channel window, or of the frame itself: which object names its items get.
    struct MenuNames {
        QString file, connect, disconnect, setupText, setup, exit;
        QString tools, edit, reset;
        bool frameExtras;   // Tools > Reconnect
        QString window, helpTitle, help, about;
    };
    static MenuNames FrameMenuNames();
    static MenuNames ChannelMenuNames();
    QList<QMenu *> buildCommandMenus(QWidget *owner, const MenuNames &names);
    // The Window menu's list of windows (unless listWindows is false), each marked with its
    // activity, then the arranging entries.
    void fillWindowMenu(QMenu *menu, bool listWindows = true);

    // Test-only hooks: a shorter reconnect interval (the product's is 35 s), an answer for
    // the Yes/No questions and the nick prompts instead of dialogs.
    void setReconnectIntervalForTests(int milliseconds);
    void setQuestionAnswerForTests(std::function<bool(const QString &, const QString &)> answer);
    void setNickPromptForTests(std::function<QString(const QString &, const QString &)> prompt);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Gives the frame and the toolbar their pictures.
    void loadPictures();

private:
    void buildToolbar();
    void buildStatusBar();
    void buildKeys();
    void selectTabAt(int index);
    void stepTab(int step);
    void applyAttentionSettings();
    void showAutoReconnect();
    void connectHostEvents();
    QMdiSubWindow *addChild(ChildWindow *window, const QSize &size);
    void subWindowActivated(QMdiSubWindow *subWindow);
    void setPanel(const QString &key, const QString &text);
    NotifyWindow *loadNotifyWindow();
    void toggleScripting();
    void showScriptStatus();
    void resetScripting();
    QString promptNick(const QString &message, const QString &title);
    void shutdown();
    void refreshWindowList();
    void rebuildWindowList();
    void tileWindows(Qt::Orientation orientation);
    void showInTitle(const ChildWindow *window);
    // The colour scheme and conversation font of the settings, for every window.
    void applyLooks();
    void showWindowListMenu(const QString &key, const QPoint &globalPosition);
    QString layoutSetting() const;   // the WindowLayout setting ([DISPLAY] LAYOUT)

    std::unique_ptr<MainWindowDialogs> m_dialogs;
    std::unique_ptr<ClientManager> m_client;
    QMdiArea *m_area = nullptr;
    QToolBar *m_toolbar = nullptr;
    KeyedTabBar *m_tabs = nullptr;
    WindowTree *m_tree = nullptr;
    WindowOrder m_order;
    QHash<QString, ChildWindow *> m_byKey;   // folded list key -> window
    QHash<const ChildWindow *, NetworkSession *> m_sessionOf;
    QString m_layout;
    ActivityTracker *m_activity = nullptr;
    QMap<QString, QLabel *> m_panels;
    QList<QMenu *> m_frameMenus;
    QTimer m_notifyTimer;
    QTimer m_clock;
    QPointer<ConsoleWindow> m_console;
    QPointer<NotifyWindow> m_notify;
    QPointer<ChannelListWindow> m_channelList;
    QPointer<IdentStatusWindow> m_ident;
    QPointer<SplashScreen> m_splash;
    HighlightSound *m_sound = nullptr;
    QElapsedTimer m_lastSound;
    QString m_soundProblemShown;
    std::function<bool(const QString &, const QString &)> m_answerForTests;
    std::function<QString(const QString &, const QString &)> m_promptForTests;
    bool m_shutDown = false;
    bool m_showingBehind = false;
    bool m_listRefreshPending = false;
    QPointer<ChildWindow> m_lastActive;   // the window that had the active place before
};
