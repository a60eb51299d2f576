#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

// Desktop notifications through the freedesktop notification service on the session bus.
// Where no service answers (no bus, no daemon), the fallback shows the message instead, for
// example as the tray icon's balloon. Calls never wait for the bus.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const QString &title, const QString &body)>;

    explicit DesktopNotifier(QObject *parent = nullptr);

    void setFallback(Show fallback) { m_fallback = std::move(fallback); }
    void notify(const QString &title, const QString &body);

    // A flood of highlights gives at most one notification this often.
    static constexpr int MinimumIntervalMs = 1000;

Q_SIGNALS:
    // The service took the notification (for tests and diagnostics).
    void delivered(uint id);

private:
    Show m_fallback;
    QElapsedTimer m_last;
};
