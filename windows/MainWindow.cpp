/*
 * Builds the main frame, makes the client manager and joins the two. The constructor sets up the
 * frame's controls, and completeStart() then adds the client manager, its event connections and
 * the console. From there control runs both ways: the manager asks the frame for windows through
 * the factory methods, while its signals become panel texts, tab marks and console lines. What the
 * user does in a channel window goes back to the manager as command lines. The frame owns the
 * manager through m_client, which is null before completeStart() and after shutdown(), so many
 * handlers test it first. shutdown() takes things apart in a fixed order and ends by destroying
 * the manager.
 */
#include "windows/MainWindow.h"

#include "core/ClientManager.h"
#include "core/SettingsNotifier.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "text/AppVersion.h"
#include "windows/ActivityTracker.h"
#include "windows/DccChatWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/OfferQuestionBox.h"
#include "windows/IdentStatusWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/MainWindowDialogs.h"
#include "windows/NotifyWindow.h"
#include "windows/RichTextView.h"
#include "windows/ToolbarIcons.h"
#include "windows/Twips.h"
#include "windows/ConsoleWindow.h"
#include "windows/Appearance.h"
#include "windows/HighlightSound.h"
#include "windows/WindowTree.h"
#include "windows/WindowsCommon.h"
#include "windows/ChannelListWindow.h"
#include "windows/ChannelWindow.h"
#include "windows/SplashScreen.h"
#include "windows/TypingStatus.h"
#include "windows/QueryWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QApplication>
#include <QMdiArea>
#include <QSplitter>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

// Without `dialogs` a BareDialogs object takes their place, so m_dialogs is not null and the rest
// of the class uses it without a test.
MainWindow::MainWindow(std::unique_ptr<MainWindowDialogs> dialogs, QWidget *parent, Start start)
    : QMainWindow(parent)
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<BareDialogs>())
{
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(QStringLiteral("Tarvex II"));
    // A theme the platform has already chosen is kept. The fallback has to be named before
    // loadPictures() looks up the first icon.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    // The frame's own controls exist before the client manager, which loads windows through it.
    m_area = new QMdiArea;
    m_area->setObjectName(QStringLiteral("ClientArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *tabPanel = new QWidget;
    tabPanel->setObjectName(QStringLiteral("TabBar"));
    m_tabs = new KeyedTabBar(tabPanel);
    auto *tabLayout = new QVBoxLayout(tabPanel);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(m_tabs);   // the tab strip always fills the tab bar's inner area
    auto *centre = new QWidget;
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    centreLayout->addWidget(m_area, 1);
    centreLayout->addWidget(tabPanel);
    m_tree = new WindowTree;
    auto *split = new QSplitter;
    split->setObjectName(QStringLiteral("WindowListSplit"));
    split->addWidget(m_tree);
    split->addWidget(centre);
    // Only the centre has a stretch factor, so extra width goes to the client area and the window
    // list keeps its width.
    split->setStretchFactor(1, 1);
    // The user may drag the window list shut, but not the side that holds the client area and the
    // tabs.
    split->setCollapsible(1, false);
    // The two widths add up to 900, the width the frame is given at the end of the constructor.
    split->setSizes({170, 730});
    setCentralWidget(split);
    connect(m_tree, &WindowTree::windowChosen, this, &MainWindow::bringUpWindow);
    connect(m_tree, &WindowTree::menuRequested, this, &MainWindow::showWindowListMenu);
    // tabBarClicked also comes for the tab that is already selected, which currentChanged would
    // not report, and it gives -1 for a click beside the tabs.
    connect(m_tabs, &QTabBar::tabBarClicked, this, &MainWindow::tabClicked);
    connect(m_tabs, &KeyedTabBar::activityChanged, this, &MainWindow::refreshWindowList);
    connect(m_area, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivated);
    m_activity = new ActivityTracker(this, m_area, m_tabs);

    // These come before completeStart(), because loadPictures() walks the toolbar's actions and
    // setPanel() writes to the status bar.
    buildToolbar();
    buildStatusBar();
    buildKeys();
    m_frameMenus = buildCommandMenus(this, FrameMenuNames());
    for (QMenu *menu : std::as_const(m_frameMenus))
        menuBar()->addMenu(menu);

    m_notifyTimer.setObjectName(QStringLiteral("NotifyTimer"));
    // One minute. The timer is only prepared here; completeStart() starts it once there is a
    // client manager to poll.
    m_notifyTimer.setInterval(60000);
    connect(&m_notifyTimer, &QTimer::timeout, this, &MainWindow::notifyPoll);
    resize(900, 620);
    if (start == Start::Now)
        completeStart();
}

void MainWindow::completeStart()
{
    if (m_client)
        return;
    // The pictures first, which the windows and the tray take from the frame. The icon theme's
    // index files are read while little else is loaded, which keeps the heap compact.
    loadPictures();
    // Load, in order: the client manager, its window handle, the status, the console.
    const QString directory = ProgramDirectory();
    // The settings file is completed before the client manager is constructed, since the manager
    // loads its settings from then on.
    CompleteSettingsFile(ProgramFile(SettingsFileName()));
    // m_client is assigned only when the constructor has returned. A factory method called from
    // inside that constructor therefore still sees a null m_client.
    m_client = std::make_unique<ClientManager>(this, directory, m_dialogs->scriptHostFactory());
    m_client->hWnd = NextWindowHandle();
    setProperty("hWnd", m_client->hWnd);
    m_dialogs->clientReady(*m_client, this);
    // The connections need a finished client manager, so signals it emits while being constructed
    // do not reach the frame.
    connectHostEvents();
    applyLayout(layoutSetting());
    applyLooks();
    // Setup's Apply reaches the frame at once: the looks, the layout and the attention marks.
    connect(SettingsNotifier::instance(), &SettingsNotifier::settingsApplied, this, [this] {
        applyLooks();
        applyLayout(layoutSetting());
        applyAttentionSettings();
        showAutoReconnect();
    });
    applyAttentionSettings();
    showAutoReconnect();
    // No connect or disconnect event has come yet, so the panel gets its first text directly.
    setPanel(QStringLiteral("connected_status"), QStringLiteral("Disconnected"));
    // Makes the console if the client manager has not asked for it already; after this m_console
    // can be used.
    console();
    m_console->showInFrame();
    // Started last, so the first poll comes a minute after the start is complete.
    m_notifyTimer.start();
}

void MainWindow::loadPictures()
{
    setWindowIcon(FrameIcon());
    // The separators are in this list too and have no picture. For the others the object name is
    // the key that selects the picture, so renaming an action changes its icon.
    const QList<QAction *> buttons = m_toolbar->actions();
    for (QAction *button : buttons)
        if (!button->isSeparator())
            button->setIcon(ToolbarIcon(button->objectName()));
}

MainWindow::~MainWindow()
{
    // A frame that was closed has been through shutdown() in closeEvent(); one destroyed without
    // being closed does it here.
    if (!m_shutDown)
        shutdown();
    // The child windows go while the frame's members still exist.
    delete m_area;
    // changeEvent() tests this pointer before it asks for the active window.
    m_area = nullptr;
}

// Null before the console is made and again once the window is destroyed, because m_console is a
// QPointer. The next two getters work the same way.
ConsoleWindow *MainWindow::consoleWindow() const
{
    return m_console;
}

NotifyWindow *MainWindow::notifyWindow() const
{
    return m_notify;
}

ChannelListWindow *MainWindow::channelListWindow() const
{
    return m_channelList;
}

// ---- Windows the client manager asks for -------------------------------------------------

QMdiSubWindow *MainWindow::addChild(ChildWindow *window, const QSize &size)
{
    QMdiSubWindow *subWindow = m_area->addSubWindow(window);
    // Closing deletes the sub window together with the window inside it. Keep such windows in a
    // QPointer, or drop the pointer when they close.
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    window->attachTo(subWindow);
    subWindow->setWindowIcon(windowIcon());
    // Only windows that are also a WindowView have an output for the tracker to watch; others are
    // skipped.
    if (auto *view = dynamic_cast<WindowView *>(window))
        m_activity->watch(view->output(), window);
    // Cascade new windows from the top left and keep them inside the client area.
    const QSize area = m_area->isVisible() ? m_area->viewport()->size() : size + QSize(200, 200);
    // The list already holds the new window, hence the -1. The third window gets 26 * 2 = 52
    // pixels, and the ninth starts again at 0.
    const int step = 26 * ((m_area->subWindowList().size() - 1) % 8);
    // The size is cut to what is left after the offset, but not below 200 by 120. A width of 640
    // in an area 600 wide at offset 52 becomes 548. While the area is hidden its assumed size is
    // 200 larger than the window, more than the largest offset of 182, so nothing is cut.
    subWindow->resize(std::max(200, std::min(size.width(), area.width() - step)),
                      std::max(120, std::min(size.height(), area.height() - step)));
    subWindow->move(step, step);
    // The window stays hidden until its user shows it, as createServerWindow() does at once and
    // completeStart() does for the console.
    subWindow->hide();
    return subWindow;
}

void MainWindow::applyLooks()
{
    // The conversation text takes its font from each line's style; the input lines keep their
    // own small font. What follows the setting here is the colour scheme.
    if (m_client)
        ApplyColourScheme(m_client->property("ColourScheme").toString());
}

ConsoleView *MainWindow::createServerWindow(const QString &network)
{
    auto *window = new ConsoleWindow(this);
    // Caption and tag are set before addChild(), so the window already has its name when it is
    // attached and watched.
    window->setCaption(network);
    window->setWindowTag(network);
    addChild(window, QSize(640, 380));
    window->showInFrame();
    return window;
}

ConsoleView *MainWindow::console()
{
    // The pointer turns null when the console is destroyed, so a later message makes a new
    // console, which stays hidden until it is shown.
    if (!m_console) {
        m_console = new ConsoleWindow(this);
        addChild(m_console, QSize(640, 380));
    }
    return m_console;
}

ChannelView *MainWindow::createChannelWindow()
{
    auto *window = new ChannelWindow(this);
    addChild(window, QSize(640, 380));
    // The member menu, a double click and the topic bar act as if typed in the window.
    connect(window, &ChannelWindow::commandRequested, this, [this, window](const QString &line) {
        // The tag is read when the command is given, not when the connection is made, so a window
        // that is tagged after its creation works.
        if (m_client)
            m_client->ProcessUserCommands(window->output(), line, window->windowTag());
    });
    connect(window, &ChannelWindow::topicEdited, this, [this, window](const QString &topic) {
        // With the tag #qt and the topic "Hello all" this gives "/quote TOPIC #qt :Hello all"; the
        // colon lets the topic contain spaces. Both values go into one arg() call, so a "%1" typed
        // in the topic is not replaced.
        if (m_client)
            m_client->ProcessUserCommands(window->output(),
                                           QStringLiteral("/quote TOPIC %1 :%2").arg(window->windowTag(), topic),
                                           window->windowTag());
    });
    return window;
}

// The nick is not used here, so the new window carries neither caption nor tag from this method.
MessageView *MainWindow::createMessageWindow(const QString &)
{
    auto *window = new QueryWindow(this);
    addChild(window, QSize(520, 300));
    return window;
}

DccChatView *MainWindow::createDccChatWindow()
{
    auto *window = new DccChatWindow(this);
    addChild(window, QSize(480, 280));
    return window;
}

DccTransferView *MainWindow::createDccTransferWindow()
{
    auto *window = new DccTransferWindow(this);
    QMdiSubWindow *subWindow = addChild(window, window->size());
    // A fixed single border without a maximize button: the window cannot be resized.
    subWindow->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // This replaces the size addChild() gave. It follows the change of flags because the frame
    // they describe counts in the size hint that is then fixed.
    subWindow->adjustSize();
    subWindow->setFixedSize(subWindow->sizeHint());
    return window;
}

quint32 MainWindow::loadBotSetupWindow()
{
    return m_dialogs->loadBotSetupWindow(this);
}

BotUserListView *MainWindow::botUserList()
{
    return m_dialogs->botUserList();
}

ChannelListView *MainWindow::channelList()
{
    if (!m_channelList) {
        m_channelList = new ChannelListWindow([this](const QString &channel) {
            // The line goes to the server as it is, so it needs its own line end; it does not pass
            // through ProcessUserCommands().
            if (m_client)
                m_client->Send(QStringLiteral("JOIN :") + channel + QStringLiteral("\r\n"));
        });
        // This window does not go through addChild(): it gets no cascade offset and no activity
        // watch, and bringUp is what shows it.
        QMdiSubWindow *subWindow = m_area->addSubWindow(m_channelList);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        subWindow->setWindowIcon(windowIcon());
        subWindow->resize(m_channelList->size());
        subWindow->hide();
        // The captured sub window holds the channel list and deletes it when it closes, so this
        // function does not outlive the pointer it uses.
        m_channelList->bringUp = [this, subWindow] {
            subWindow->show();
            m_area->setActiveSubWindow(subWindow);
        };
    }
    return m_channelList;
}

quint32 MainWindow::loadIdentWindow()
{
    // One window serves all calls while it exists, so repeated calls return the same handle.
    if (!m_ident)
        m_ident = new IdentStatusWindow(this);
    return m_ident->handle();
}

void MainWindow::askAboutOffer(const OfferQuestion &question, std::function<void(OfferAnswer)> answered)
{
    // With a test answer set, `answered` runs before this method returns and no dialog appears.
    if (m_answerForTests) {
        answered(m_answerForTests(question.text, question.title) ? OfferAnswer::Accept : OfferAnswer::Decline);
        return;
    }
    ShowOfferQuestion(this, question, std::move(answered));
}

void MainWindow::noteActivity(OutputView *view, Activity activity, const QString &line)
{
    m_activity->note(view, activity, line);
}

void MainWindow::applyAttentionSettings()
{
    // Both switches are read from m_client without a test, so call this only while the client
    // manager exists.
    m_activity->setNotificationsEnabled(m_client->DesktopNotifications);
    m_activity->setTrayIconEnabled(m_client->TrayIcon);
}

void MainWindow::playSound(const QString &path)
{
    // Asynchronous. A flood of highlighted lines plays the sound at most twice a second. A
    // missing or unplayable file is said once in the console, not at every highlight.
    if (m_lastSound.isValid() && m_lastSound.elapsed() < 500)
        return;
    // Restarted only for a sound that is let through. Highlights at 0, 300 and 600 ms play the
    // first and the third; restarting at each one would keep a steady flood silent. It also comes
    // before the file check, so missing files are held to the same rate.
    m_lastSound.start();
    // Only the last problem is remembered, and its text includes the path: the same file is
    // reported once in a row, another file anew. Without a client manager nothing is remembered,
    // so the problem can still be told later.
    const auto tell = [this](const QString &problem) {
        if (problem == m_soundProblemShown || !m_client)
            return;
        m_soundProblemShown = problem;
        m_client->AppendLine(console()->output(), problem, m_client->CLR_NOTICE);
    };
    // isFile() also turns away a folder, not just a path that does not exist.
    if (!QFileInfo(path).isFile()) {
        tell(QStringLiteral("No highlight sound: %1 is missing").arg(path));
        return;
    }
    // Qt Multimedia is loaded with the first sound, not at start.
    if (!m_sound) {
        m_sound = new HighlightSound(this);
        connect(m_sound, &HighlightSound::cannotPlay, this, [tell](const QString &file) {
            tell(QStringLiteral("No highlight sound: %1 cannot be played").arg(file));
        });
    }
    m_sound->play(path);
}

// ---- Host events -----------------------------------------------------------------------

void MainWindow::connectHostEvents()
{
    ClientManager *core = m_client.get();
    // The status bar tells the state of the network the user looks at.
    connect(core, &ClientManager::onConnect, this, [this](const QString &szHost) {
        if (m_client->session() == m_client->activeSession())
            setPanel(QStringLiteral("connected_status"), QStringLiteral(" Connected to ") + szHost + u' ');
        applyAttentionSettings();   // a connection attempt read the settings again
    });
    connect(core, &ClientManager::onDisconnect, this, [this](const QString &) {
        if (m_client->session() == m_client->activeSession())
            setPanel(QStringLiteral("connected_status"), QStringLiteral(" Disconnected "));
    });
    connect(core, &ClientManager::onUpdateNotifyWindow, this,
            [this](const QString &szNicks) { loadNotifyWindow()->refill(szNicks); });
    // One handler serves both signals. Each brings the number to show, so the frame keeps no count
    // of its own.
    auto botCount = [this](const QString &, int dwCount) {
        setPanel(QStringLiteral("bot_user_count"), QStringLiteral(" %1 Bot Connections ").arg(dwCount));
    };
    connect(core, &ClientManager::onBotConnection, this, botCount);
    connect(core, &ClientManager::onBotDisconnection, this, botCount);
    connect(core, &ClientManager::onQueryAppVersion, this, [this](const QString &szInfo) {
        if (m_client)
            m_client->AppendLine(console()->output(), szInfo, m_client->CLR_NOTICE);
    });
    connect(core, &ClientManager::onSelectFileForDCCSend, this, [this](const QString &szNick) {
        if (m_client)
            Common::PickFilesAndSend(*m_client, this, szNick);
    });
    connect(core, &ClientManager::onAwayChanged, this, [this](bool away) {
        setPanel(QStringLiteral("away_status"), away ? QStringLiteral(" Away ") : QString());
        // The panel is hidden as well as emptied when the user is back. value() gives null for a
        // key without a panel, hence the test.
        if (QLabel *panel = m_panels.value(QStringLiteral("away_status")))
            panel->setVisible(away);
    });
    connect(core, &ClientManager::onScriptStatusChange, this, [this] { showScriptStatus(); });
    connect(core, &ClientManager::onHighLightEvent, this,
            [this](const QString &szChannel) { m_tabs->setHighlighted(m_tabs->indexOfKey(szChannel), true); });
    new TypingStatus(this);
}

// ---- Timers --------------------------------------------------------------------------------

void MainWindow::notifyPoll()
{
    if (m_client)
        m_client->pollNotifyLists();
}

const QTimer *MainWindow::reconnectTimer() const
{
    // The timer belongs to the session that is active now. Ask again after a change of network
    // instead of keeping the pointer; without a client manager it is null.
    return m_client ? &m_client->activeSession()->reconnectTimer : nullptr;
}

void MainWindow::setReconnectIntervalForTests(int milliseconds)
{
    // Has no effect before completeStart() has made the client manager.
    if (m_client)
        m_client->setReconnectInterval(milliseconds);
}

void MainWindow::setQuestionAnswerForTests(std::function<bool(const QString &, const QString &)> answer)
{
    // An empty function brings the real question back, since askAboutOffer() tests whether one is
    // set.
    m_answerForTests = std::move(answer);
}

void MainWindow::setNickPromptForTests(std::function<QString(const QString &, const QString &)> prompt)
{
    m_promptForTests = std::move(prompt);
}

// ---- Shutdown ------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A second close does not take the frame apart again; the close itself is accepted in either
    // case.
    if (!m_shutDown)
        shutdown();
    event->accept();
}

void MainWindow::changeEvent(QEvent *event)
{
    // Back in the frame: the window in front is read.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_area)
        subWindowActivated(m_area->activeSubWindow());
    QMainWindow::changeEvent(event);
}

void MainWindow::shutdown()
{
    // Set first, so that isShuttingDown() already tells the truth while the windows below are
    // closing, and a close or the destructor does not start this again.
    m_shutDown = true;
    // No poll may start once the connections are being ended.
    m_notifyTimer.stop();
    if (m_client)
        m_client->DisconnectAll();
    if (m_console)
        m_console->closeInFrame();
    m_dialogs->unload(QStringLiteral("BotSetup"));
    // Deleting a null pointer does nothing, so no test is needed, and the QPointer is null
    // afterwards.
    delete m_ident;
    if (m_notify)
        m_notify->closeWindow();
    m_dialogs->unload(QStringLiteral("ScriptEditor"));
    m_dialogs->unload(QStringLiteral("Servers"));
    if (m_splash)
        m_splash->close();
    m_dialogs->unload(QStringLiteral("AddHost_dlg"));
    if (m_client)
        m_client->CleanHouse();
    // Last, because the steps above may still use the client manager. reset() empties m_client
    // before it destroys the object, so handlers that test the pointer do nothing from here on.
    m_client.reset();
}
