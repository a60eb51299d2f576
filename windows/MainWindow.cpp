#include "windows/MainWindow.h"

#include "core/ClientManager.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "text/AppVersion.h"
#include "windows/DccChatWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/IdentStatusWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/MainWindowDialogs.h"
#include "windows/NotifyWindow.h"
#include "windows/RichTextView.h"
#include "windows/ToolbarIcons.h"
#include "windows/Twips.h"
#include "windows/ConsoleWindow.h"
#include "windows/WindowsCommon.h"
#include "windows/ChannelWindow.h"
#include "windows/SplashScreen.h"
#include "windows/QueryWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSoundEffect>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
struct ToolbarPosition {
    const char *key;        // nullptr: a separator
    const char *toolTip;
    const char *description;
    bool twoState;
};

constexpr ToolbarPosition ToolbarPositions[] = {
    {"connect", "connect", "Connect to IRC", false},
    {"disconnect", "Disconnect", "Disconnect from IRC", false},
    {nullptr, nullptr, nullptr, false},
    {"setup", "Setup", "Setup", false},
    {nullptr, nullptr, nullptr, false},
    {"dcc send", "DCC Send", "DCC Send", false},
    {"dcc chat", "DCC Chat", "DCC Chat", false},
    {nullptr, nullptr, nullptr, false},
    {"script editor", "Script Editor", nullptr, false},
    {"bot setup", "Bot Setup", nullptr, false},
    {nullptr, nullptr, nullptr, false},
    {"notify", "Notify List", nullptr, true},
    {"reconnect", "Auto Reconnect", "Automatically Reconnect on Disconnect", true},
    {nullptr, nullptr, nullptr, false},
    {"scripton", "Turn on the scripting engine", nullptr, false},
};

const char *const PanelKeys[] = {"connected_status", "bot_user_count", "script", "my_time"};

ChildWindow *ChildOf(QMdiSubWindow *subWindow)
{
    return subWindow ? qobject_cast<ChildWindow *>(subWindow->widget()) : nullptr;
}
} // namespace

MainWindow::MainWindow(std::unique_ptr<MainWindowDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<BareDialogs>())
{
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(QStringLiteral("- T a r v e x -"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    setWindowIcon(FrameIcon());

    // The frame's own controls exist before the client manager, which loads windows through it.
    m_area = new QMdiArea;
    m_area->setObjectName(QStringLiteral("ClientArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *tabPanel = new QWidget;
    tabPanel->setObjectName(QStringLiteral("TabBar"));
    Tab1 = new KeyedTabBar(tabPanel);
    auto *tabLayout = new QVBoxLayout(tabPanel);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(Tab1);   // Tab1 always fills the tab bar's inner area
    auto *centre = new QWidget;
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    centreLayout->addWidget(m_area, 1);
    centreLayout->addWidget(tabPanel);
    setCentralWidget(centre);
    Tab1->addKeyedTab(QStringLiteral("Console"), QStringLiteral("Console"));
    Tab1->setTabToolTip(0, QStringLiteral("Console Window"));
    connect(Tab1, &QTabBar::tabBarClicked, this, &MainWindow::tabClicked);
    connect(m_area, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivated);

    buildToolbar();
    buildStatusBar();
    m_frameMenus = buildCommandMenus(this, FrameMenuNames());
    for (QMenu *menu : std::as_const(m_frameMenus))
        menuBar()->addMenu(menu);

    NotifyTimer.setObjectName(QStringLiteral("NotifyTimer"));
    NotifyTimer.setInterval(60000);
    connect(&NotifyTimer, &QTimer::timeout, this, &MainWindow::notifyPoll);
    ReConnectTimer.setObjectName(QStringLiteral("ReConnectTimer"));
    ReConnectTimer.setInterval(35000);
    connect(&ReConnectTimer, &QTimer::timeout, this, &MainWindow::reconnectTick);

    // Load, in order: the client manager, its window handle, the status, the console.
    const QString directory = ProgramDirectory();
    EnsureDefaultSettingsFile(ProgramFile(SettingsFileName()));
    NetClient = std::make_unique<ClientManager>(this, directory, m_dialogs->scriptHostFactory());
    NetClient->hWnd = NextWindowHandle();
    setProperty("hWnd", NetClient->hWnd);
    m_dialogs->clientReady(*NetClient, this);
    connectHostEvents();
    setPanel(QStringLiteral("connected_status"), QStringLiteral("Disconnected"));
    console();
    m_console->showInFrame();
    NotifyTimer.start();
    resize(900, 620);
}

MainWindow::~MainWindow()
{
    if (!m_shutDown)
        shutdown();
    // The child windows go while the frame's members still exist.
    delete m_area;
    m_area = nullptr;
}

ConsoleWindow *MainWindow::consoleWindow() const
{
    return m_console;
}

NotifyWindow *MainWindow::notifyWindow() const
{
    return m_notify;
}

// ---- Windows the client manager asks for -------------------------------------------------

QMdiSubWindow *MainWindow::addChild(ChildWindow *window, const QSize &size)
{
    QMdiSubWindow *subWindow = m_area->addSubWindow(window);
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    window->attachTo(subWindow);
    subWindow->setWindowIcon(windowIcon());
    // Cascade new windows from the top left and keep them inside the client area.
    const QSize area = m_area->isVisible() ? m_area->viewport()->size() : size + QSize(200, 200);
    const int step = 26 * ((m_area->subWindowList().size() - 1) % 8);
    subWindow->resize(std::max(200, std::min(size.width(), area.width() - step)),
                      std::max(120, std::min(size.height(), area.height() - step)));
    subWindow->move(step, step);
    subWindow->hide();
    return subWindow;
}

ConsoleView *MainWindow::console()
{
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
    return window;
}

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

quint32 MainWindow::loadIdentWindow()
{
    if (!m_ident)
        m_ident = new IdentStatusWindow(this);
    return m_ident->handle();
}

bool MainWindow::askYesNo(const QString &question, const QString &title)
{
    if (m_answerForTests)
        return m_answerForTests(question, title);
    // Plain text: the question carries a peer's nick and file name, which must not render as markup.
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::playSound(const QString &path)
{
    // Asynchronous; a missing file or audio device stays silent. A flood of highlighted lines
    // plays the sound at most twice a second.
    if (m_lastSound.isValid() && m_lastSound.elapsed() < 500)
        return;
    m_lastSound.start();
    if (!QFileInfo::exists(path))
        return;
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    m_sound->setSource(QUrl::fromLocalFile(path));
    m_sound->play();
}

// ---- Host events -----------------------------------------------------------------------

void MainWindow::connectHostEvents()
{
    ClientManager *core = NetClient.get();
    connect(core, &ClientManager::onConnect, this, [this](const QString &szHost) {
        setPanel(QStringLiteral("connected_status"), QStringLiteral(" Connected to ") + szHost + u' ');
    });
    connect(core, &ClientManager::onDisconnect, this, [this](const QString &) {
        setPanel(QStringLiteral("connected_status"), QStringLiteral(" Disconnected "));
        // A requested disconnect is raised while the client still counts itself connected.
        if (NetClient && NetClient->Retries > 0 && !NetClient->Connected)
            ReConnectTimer.start();
    });
    connect(core, &ClientManager::onNewChannelWindow, this,
            [this](const QString &szChan) { Tab1->addKeyedTab(szChan, szChan, ChannelTabIcon()); });
    connect(core, &ClientManager::onNewMessageWindow, this,
            [this](const QString &szNick) { Tab1->addKeyedTab(szNick, szNick, MessageTabIcon()); });
    connect(core, &ClientManager::onKillChannelWindow, this, [this](const QString &szChan) { removeTab(szChan); });
    connect(core, &ClientManager::onUpdateNotifyWindow, this,
            [this](const QString &szNicks) { loadNotifyWindow()->refill(szNicks); });
    auto botCount = [this](const QString &, int dwCount) {
        setPanel(QStringLiteral("bot_user_count"), QStringLiteral(" %1 Bot Connections ").arg(dwCount));
    };
    connect(core, &ClientManager::onBotConnection, this, botCount);
    connect(core, &ClientManager::onBotDisconnection, this, botCount);
    connect(core, &ClientManager::onQueryAppVersion, this, [this](const QString &szInfo) {
        if (NetClient)
            NetClient->AppendLine(console()->output(), szInfo, NetClient->CLR_NOTICE);
    });
    connect(core, &ClientManager::onSelectFileForDCCSend, this, [this](const QString &szNick) {
        if (NetClient)
            Common::PickFilesAndSend(*NetClient, this, szNick);
    });
    connect(core, &ClientManager::onHighLightEvent, this,
            [this](const QString &szChannel) { Tab1->setHighlighted(Tab1->indexOfKey(szChannel), true); });
}

// ---- Tabs --------------------------------------------------------------------------------

void MainWindow::selectTab(const QString &key)
{
    const int index = Tab1->indexOfKey(key);
    if (index < 0 || index == Tab1->currentIndex())
        return;
    Tab1->setCurrentIndex(index);
    tabClicked(index);
}

void MainWindow::clearHighlight(const QString &key)
{
    Tab1->setHighlighted(Tab1->indexOfKey(key), false);
}

void MainWindow::removeTab(const QString &key)
{
    Tab1->removeKeyedTab(key);
}

void MainWindow::tabClicked(int index)
{
    if (index < 0 || !NetClient || m_shutDown)
        return;
    Tab1->setCurrentIndex(index);
    if (Common::HiddenByMinimize) {
        Common::HiddenByMinimize = false;
        return;
    }
    const QString caption = Tab1->tabText(index);
    QObject *found = nullptr;
    if (caption.startsWith(u'#')) {
        if (WindowView *view = NetClient->chanWins()->find(caption))
            found = view->windowObject();
    } else if (!caption.contains(QLatin1String("Console"))) {
        if (WindowView *view = NetClient->messWins()->find(caption))
            found = view->windowObject();
    } else {
        found = console()->windowObject();
    }
    auto *window = qobject_cast<ChildWindow *>(found);
    if (!window || !window->subWindow())
        return;   // a tab without a registered window: nothing to bring up
    QMdiSubWindow *subWindow = window->subWindow();
    if (Common::LastWindowState == Qt::WindowMaximized)
        subWindow->showMaximized();
    else
        subWindow->showNormal();
    window->show();
    m_area->setActiveSubWindow(subWindow);
    window->setFocus();
    Common::HiddenByMinimize = false;
}

void MainWindow::subWindowActivated(QMdiSubWindow *subWindow)
{
    ChildWindow *window = ChildOf(subWindow);
    const QList<QMenu *> menus = window && !window->menus().isEmpty() ? window->menus() : m_frameMenus;
    if (menuBar()->actions().size() != menus.size() || menuBar()->actions().value(0) != menus.value(0)->menuAction()) {
        menuBar()->clear();
        for (QMenu *menu : menus)
            menuBar()->addMenu(menu);
    }
    if (window)
        window->activated();
}

// ---- Toolbar, status bar, menus ------------------------------------------------------------

void MainWindow::buildToolbar()
{
    Mainbar = addToolBar(QStringLiteral("Mainbar"));
    Mainbar->setObjectName(QStringLiteral("Mainbar"));
    Mainbar->setMovable(false);
    Mainbar->setIconSize(QSize(24, 24));
    Mainbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarPosition &position : ToolbarPositions) {
        if (!position.key) {
            Mainbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(position.key);
        QAction *button = Mainbar->addAction(ToolbarIcon(key), QString());
        button->setObjectName(key);
        button->setToolTip(QString::fromLatin1(position.toolTip));
        if (position.description)
            button->setWhatsThis(QString::fromLatin1(position.description));
        button->setCheckable(position.twoState);
        connect(button, &QAction::triggered, this, [this, key](bool pressed) { toolbarClicked(key, pressed); });
    }
}

QAction *MainWindow::toolbarButton(const QString &key) const
{
    const QList<QAction *> buttons = Mainbar->actions();
    for (QAction *button : buttons) {
        if (button->objectName() == key)
            return button;
    }
    return nullptr;
}

void MainWindow::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    for (const char *key : PanelKeys) {
        auto *panel = new QLabel;
        panel->setObjectName(QString::fromLatin1(key));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(60);
        statusBar()->addPermanentWidget(panel, QLatin1String(key) == QLatin1String("connected_status") ? 1 : 0);
    }
    m_panels.clear();
    for (const char *key : PanelKeys)
        m_panels.insert(QString::fromLatin1(key), statusBar()->findChild<QLabel *>(QString::fromLatin1(key)));
    m_panels.value(QStringLiteral("script"))->setToolTip(QStringLiteral("Script Engine Status"));
    auto showTime = [this] {
        setPanel(QStringLiteral("my_time"), QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    showTime();
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, showTime);
    m_clock.start();
}

void MainWindow::setPanel(const QString &key, const QString &text)
{
    if (QLabel *panel = m_panels.value(key))
        panel->setText(text);
}

QString MainWindow::statusPanel(const QString &key) const
{
    const QLabel *panel = m_panels.value(key);
    return panel ? panel->text() : QString();
}

MainWindow::MenuNames MainWindow::FrameMenuNames()
{
    return {QStringLiteral("&File"), QStringLiteral("connect_mnu"), QStringLiteral("disconnect_mnu"),
            QStringLiteral("&Setup..."), QStringLiteral("setup_mnu"), QStringLiteral("exit_mnu"),
            QStringLiteral("&Tools"), QStringLiteral("scedit_mnu"), QStringLiteral("screset_mnu"), true,
            QStringLiteral("&Window"), QStringLiteral("&Help"), QStringLiteral("help_mnu"), QStringLiteral("about_mnu")};
}

MainWindow::MenuNames MainWindow::ChannelMenuNames()
{
    return {QStringLiteral("&File"), QStringLiteral("connect_mnu"), QStringLiteral("disconect_mnu"),
            QStringLiteral("&Setup"), QStringLiteral("setup_mnu"), QStringLiteral("exit_mnu"),
            QStringLiteral("&Tools"), QStringLiteral("edit_mnu"), QStringLiteral("reset_mnu"), false,
            QStringLiteral("&Window"), QStringLiteral("Help"), QStringLiteral("help_mnu"), QStringLiteral("about_mnu")};
}

QList<QMenu *> MainWindow::buildCommandMenus(QWidget *owner, const MenuNames &names)
{
    auto item = [](QMenu *menu, const QString &text, const QString &name, auto handler) {
        QAction *action = menu->addAction(text);
        if (!name.isEmpty())
            action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, menu, handler);
        return action;
    };
    auto *file = new QMenu(names.file, owner);
    file->setObjectName(names.frameExtras ? QStringLiteral("file_mnu_frame") : QStringLiteral("file_mnu"));
    item(file, QStringLiteral("&Connect"), names.connect, [this] { connectCommand(); });
    item(file, QStringLiteral("&Disconnect"), names.disconnect, [this] { disconnectCommand(); });
    file->addSeparator();
    item(file, names.setupText, names.setup, [this] { m_dialogs->showSetup(); });
    file->addSeparator();
    item(file, QStringLiteral("E&xit"), names.exit, [this] { exitCommand(); });

    auto *tools = new QMenu(names.tools, owner);
    tools->setObjectName(QStringLiteral("msnuTools"));
    QMenu *scripts = tools->addMenu(QStringLiteral("&Scripts"));
    if (names.frameExtras)
        item(scripts, QStringLiteral("New"), QString(), [] {})->setVisible(false);
    item(scripts, QStringLiteral("Edit"), names.edit, [this] { m_dialogs->showScriptEditor(); });
    if (names.frameExtras)
        item(scripts, QStringLiteral("Load"), QString(), [] {})->setVisible(false);
    item(scripts, QStringLiteral("Reset"), names.reset, [this] { resetScripting(); });
    if (names.frameExtras)
        item(tools, QStringLiteral("&Reconnect"), QStringLiteral("mnuReconnect"), [] {});

    auto *window = new QMenu(names.window, owner);
    window->setObjectName(QStringLiteral("mnuWindow"));
    connect(window, &QMenu::aboutToShow, this, [this, window] { fillWindowMenu(window); });
    fillWindowMenu(window);

    auto *help = new QMenu(names.helpTitle, owner);
    help->setObjectName(names.help);
    item(help, QStringLiteral("Contents"), QString(), [] {});
    item(help, QStringLiteral("About"), names.about, [this] { showAbout(); });
    return {file, tools, window, help};
}

void MainWindow::fillWindowMenu(QMenu *menu)
{
    menu->clear();
    const QList<QMdiSubWindow *> windows = m_area->subWindowList();
    for (QMdiSubWindow *subWindow : windows) {
        if (!subWindow->isVisible())
            continue;
        QAction *entry = menu->addAction(subWindow->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(subWindow == m_area->activeSubWindow());
        connect(entry, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(subWindow)] {
            if (target)
                m_area->setActiveSubWindow(target);
        });
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    for (const char *text : {"&Cascade", "Tile &Horizontal", "Tile &Vertical", "Close &All"})
        menu->addAction(QString::fromLatin1(text));
}

// ---- Commands ---------------------------------------------------------------------------

void MainWindow::connectCommand()
{
    if (NetClient)
        NetClient->ConnectToIrc();
}

void MainWindow::disconnectCommand()
{
    if (NetClient)
        NetClient->DisconnectFromIrc();
}

void MainWindow::exitCommand()
{
    if (NetClient && NetClient->Connected)
        NetClient->DisconnectFromIrc();
    close();
}

void MainWindow::showAbout()
{
    if (!m_splash) {
        m_splash = new SplashScreen(this);
        m_splash->move(geometry().center() - m_splash->rect().center());
    }
    m_splash->show();
    m_splash->raise();
    m_splash->activateWindow();
}

void MainWindow::toolbarClicked(const QString &key, bool pressed)
{
    if (key == QLatin1String("connect"))
        connectCommand();
    else if (key == QLatin1String("disconnect"))
        disconnectCommand();
    else if (key == QLatin1String("setup"))
        m_dialogs->showSetup();
    else if (key == QLatin1String("bot setup"))
        m_dialogs->showBotSetup();
    else if (key == QLatin1String("script editor"))
        m_dialogs->showScriptEditor();
    else if (key == QLatin1String("scripton"))
        toggleScripting();
    else if (key == QLatin1String("dcc send"))
        dccSendPrompt();
    else if (key == QLatin1String("dcc chat"))
        dccChatPrompt();
    else if (key == QLatin1String("notify")) {
        if (pressed)
            loadNotifyWindow()->ShowNotify();
        else if (m_notify)
            m_notify->hideNotify();
    }
    // "reconnect" only changes its own pressed state.
}

QString MainWindow::promptNick(const QString &message, const QString &title)
{
    if (m_promptForTests)
        return m_promptForTests(message, title);
    return QInputDialog::getText(this, title, message);   // cancelled: an empty text
}

void MainWindow::dccSendPrompt()
{
    const QString nick = promptNick(QStringLiteral("DCC Send\r\nEnter Nick to send to."), QStringLiteral("DCC Send"));
    if (NetClient)
        Common::PickFilesAndSend(*NetClient, this, nick);
}

void MainWindow::dccChatPrompt()
{
    const QString nick = promptNick(QStringLiteral("DCC Chat\r\nEnter Nick to Chat with."), QStringLiteral("DCC Chat"));
    if (NetClient)
        Common::StartDccChat(*NetClient, nick);
}

void MainWindow::toggleScripting()
{
    if (!NetClient)
        return;
    const bool enabled = NetClient->ToggleScriptStatus();
    setPanel(QStringLiteral("script"), enabled ? QStringLiteral(" Script Enabled ") : QStringLiteral(" Script Disabled "));
}

void MainWindow::resetScripting()
{
    if (!NetClient)
        return;
    NetClient->ResetScriptEngine();
    setPanel(QStringLiteral("script"), QStringLiteral(" Script Enabled "));
}

NotifyWindow *MainWindow::loadNotifyWindow()
{
    if (!m_notify) {
        m_notify = new NotifyWindow;
        QMdiSubWindow *subWindow = m_area->addSubWindow(
            m_notify, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_notify->attachTo(subWindow);
        subWindow->resize(TwipsToPixels(2175, this), TwipsToPixels(3690, this));
        subWindow->hide();
        connect(m_notify, &NotifyWindow::closedByUser, this, [this] {
            if (QAction *button = toolbarButton(QStringLiteral("notify")))
                button->setChecked(false);
        });
    }
    return m_notify;
}

// ---- Timers --------------------------------------------------------------------------------

void MainWindow::notifyPoll()
{
    if (!NetClient || !NetClient->Connected)
        return;
    const QString nicks = NetClient->NOTIFYNICKS.trimmed();
    if (!nicks.isEmpty())
        NetClient->Send(QStringLiteral("ISON ") + nicks + QStringLiteral("\r\n"));
}

void MainWindow::reconnectTick()
{
    // A tick while connected (the user reconnected by hand) does nothing and keeps the timer.
    if (NetClient && NetClient->Retries > 0 && !NetClient->Connected) {
        ReConnectTimer.stop();
        NetClient->ConnectToIrc();
    }
}

void MainWindow::setReconnectIntervalForTests(int milliseconds)
{
    ReConnectTimer.setInterval(milliseconds);
}

void MainWindow::setQuestionAnswerForTests(std::function<bool(const QString &, const QString &)> answer)
{
    m_answerForTests = std::move(answer);
}

void MainWindow::setNickPromptForTests(std::function<QString(const QString &, const QString &)> prompt)
{
    m_promptForTests = std::move(prompt);
}

// ---- Shutdown ------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shutDown)
        shutdown();
    event->accept();
}

void MainWindow::shutdown()
{
    m_shutDown = true;
    NotifyTimer.stop();
    ReConnectTimer.stop();
    if (NetClient && NetClient->Connected)
        NetClient->DisconnectFromIrc();
    if (m_console)
        m_console->closeInFrame();
    m_dialogs->unload(QStringLiteral("BotSetup"));
    delete m_ident;
    if (m_notify)
        m_notify->closeWindow();
    m_dialogs->unload(QStringLiteral("ScriptEditor"));
    m_dialogs->unload(QStringLiteral("Servers"));
    if (m_splash)
        m_splash->close();
    m_dialogs->unload(QStringLiteral("AddHost_dlg"));
    if (NetClient)
        NetClient->CleanHouse();
    NetClient.reset();
}
