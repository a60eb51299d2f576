#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Desktop notifications through the freedesktop notification service on the session bus.
// Where no service answers (no bus, no daemon), the fallback shows the message instead, for
// example as the tray icon's balloon. Calls never wait for the bus.
//
// At most one notification is shown per MinimumIntervalMs. What comes within that gap is not
// lost: when the gap ends, one notification sums it up ("3 new messages from alice, bob"), or a
// single waiting one is shown as it is.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const QString &title, const QString &body)>;

    explicit DesktopNotifier(QObject *parent = nullptr);

    void setFallback(Show fallback) { m_fallback = std::move(fallback); }
    // `from`: who or where it comes from (a nick, a channel), named in a summary; "" names nobody.
    void notify(const QString &title, const QString &body, const QString &from = QString());

    static constexpr int MinimumIntervalMs = 1000;

Q_SIGNALS:
    // The service took the notification (for tests and diagnostics).
    void delivered(uint id);

private:
    void show(const QString &title, const QString &body);
    void showWaiting();

    Show m_fallback;
    QElapsedTimer m_last;
    QTimer m_gapEnd;
    // What came within the gap: how many, the latest, and who from (each once, in order).
    int m_waiting = 0;
    QString m_waitingTitle;
    QString m_waitingBody;
    QStringList m_waitingFrom;
};
