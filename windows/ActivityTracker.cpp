#include "windows/ActivityTracker.h"

#include "text/IrcFormatting.h"
#include "windows/ChildWindow.h"
#include "windows/DesktopNotifier.h"
#include "windows/KeyedTabBar.h"
#include "windows/QueryWindow.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {
QIcon WithBadge(const QIcon &icon, int count)
{
    QPixmap pixmap = icon.pixmap(64, 64);
    if (pixmap.isNull()) {
        pixmap = QPixmap(64, 64);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(KeyedTabBar::activityColour(Activity::Highlight));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(28, 0, 36, 36));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(QRect(28, 0, 36, 36), Qt::AlignCenter, count > 9 ? QStringLiteral("9+") : QString::number(count));
    return QIcon(pixmap);
}
} // namespace

ActivityTracker::ActivityTracker(QMainWindow *frame, QMdiArea *area, KeyedTabBar *tabs)
    : QObject(frame)
    , m_frame(frame)
    , m_area(area)
    , m_tabs(tabs)
    , m_notifier(new DesktopNotifier(this))
{
    m_notifier->setFallback([this](const QString &title, const QString &body) {
        if (m_tray && m_tray->isVisible())
            m_tray->showMessage(title, body);
    });
    connect(m_tabs, &KeyedTabBar::activityChanged, this, &ActivityTracker::updateTray);
}

ActivityTracker::~ActivityTracker() = default;

QString ActivityTracker::tabKey(const ChildWindow *window)
{
    return window->listKey();
}

void ActivityTracker::watch(OutputView *output, ChildWindow *window)
{
    if (!output || !window)
        return;
    m_windows.insert(output, window);
    connect(window, &QObject::destroyed, this, [this, output] { m_windows.remove(output); });
}

bool ActivityTracker::isInSight(const ChildWindow *window) const
{
    return m_frame->isActiveWindow() && m_area->activeSubWindow()
           && m_area->activeSubWindow() == window->subWindow();
}

void ActivityTracker::note(OutputView *output, Activity activity, const QString &line)
{
    const QPointer<ChildWindow> window = m_windows.value(output);
    if (!window || activity == Activity::None || isInSight(window))
        return;
    m_tabs->raiseActivity(m_tabs->indexOfKey(tabKey(window)), activity);
    const bool privateMessage = activity == Activity::Message && qobject_cast<const QueryWindow *>(window);
    if (m_notify && !m_frame->isActiveWindow() && (activity == Activity::Highlight || privateMessage)) {
        const QString title = privateMessage ? QStringLiteral("Message from %1").arg(tabKey(window))
                                             : QStringLiteral("Highlight in %1").arg(tabKey(window));
        m_notifier->notify(title, StripFormatting(line));
    }
}

void ActivityTracker::focused(ChildWindow *window)
{
    if (window)
        m_tabs->clearActivity(m_tabs->indexOfKey(tabKey(window)));
}

int ActivityTracker::unreadHighlights() const
{
    return m_tabs->highlightedCount();
}

void ActivityTracker::setTrayIconEnabled(bool on)
{
    if (on && !m_tray && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(m_frame->windowIcon(), this);
        m_tray->setObjectName(QStringLiteral("TrayIcon"));
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                raiseFrame();
        });
        updateTray();
        m_tray->show();
    } else if (!on && m_tray) {
        delete m_tray;
        m_tray = nullptr;
    }
}

void ActivityTracker::updateTray()
{
    if (!m_tray)
        return;
    const int unread = unreadHighlights();
    m_tray->setIcon(unread > 0 ? WithBadge(m_frame->windowIcon(), unread) : m_frame->windowIcon());
    m_tray->setToolTip(unread > 0 ? QStringLiteral("Tarvex II: %1 unread highlights").arg(unread)
                                  : QStringLiteral("Tarvex II"));
}

void ActivityTracker::raiseFrame()
{
    if (m_frame->isMinimized())
        m_frame->showNormal();
    m_frame->show();
    m_frame->raise();
    m_frame->activateWindow();
}
