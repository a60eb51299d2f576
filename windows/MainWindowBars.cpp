#include "windows/MainWindow.h"

#include "windows/WindowsCommon.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QTime>

// The toolbar and the status bar with its keyed panels.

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

const char *const PanelKeys[] = {"connected_status", "away_status", "bot_user_count", "script", "my_time"};
} // namespace

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Mainbar"));
    m_toolbar->setObjectName(QStringLiteral("Mainbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarPosition &position : ToolbarPositions) {
        if (!position.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(position.key);
        QAction *button = m_toolbar->addAction(QString());   // its picture: loadPictures()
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
    const QList<QAction *> buttons = m_toolbar->actions();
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
    m_panels.value(QStringLiteral("away_status"))->hide();   // shown while the server counts the user away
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
