#pragma once

#include "core/Views.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class ChildWindow;
class DesktopNotifier;
class KeyedTabBar;
class QMainWindow;
class QMdiArea;
class QSystemTrayIcon;

// Keeps the frame's attention marks: the activity of each window's tab until the window gets
// the focus, a desktop notification for a highlight or a private message while the frame is in
// the background, and the tray icon with the count of unread highlights.
class ActivityTracker : public QObject
{
    Q_OBJECT
public:
    ActivityTracker(QMainWindow *frame, QMdiArea *area, KeyedTabBar *tabs);
    ~ActivityTracker() override;

    // Lines appended to `output` belong to `window` (until the window is destroyed).
    void watch(OutputView *output, ChildWindow *window);
    void note(OutputView *output, Activity activity, const QString &line);
    // The window got the focus: its marks are read.
    void focused(ChildWindow *window);

    void setNotificationsEnabled(bool on) { m_notify = on; }
    void setTrayIconEnabled(bool on);

    int unreadHighlights() const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    DesktopNotifier *notifier() const { return m_notifier; }

    // The key of a window's tab.
    static QString tabKey(const ChildWindow *window);

private:
    bool isInSight(const ChildWindow *window) const;
    void updateTray();
    void raiseFrame();

    QMainWindow *m_frame;
    QMdiArea *m_area;
    KeyedTabBar *m_tabs;
    QHash<OutputView *, QPointer<ChildWindow>> m_windows;
    DesktopNotifier *m_notifier;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_notify = true;
};
