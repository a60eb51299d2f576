#include "windows/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
    m_gapEnd.setSingleShot(true);
    connect(&m_gapEnd, &QTimer::timeout, this, &DesktopNotifier::showWaiting);
}

void DesktopNotifier::notify(const QString &title, const QString &body, const QString &from)
{
    if (!m_last.isValid() || m_last.elapsed() >= MinimumIntervalMs) {
        show(title, body);
        return;
    }
    ++m_waiting;
    m_waitingTitle = title;
    m_waitingBody = body;
    if (!from.isEmpty() && !m_waitingFrom.contains(from))
        m_waitingFrom.append(from);
    if (!m_gapEnd.isActive())
        m_gapEnd.start(int(std::max<qint64>(0, MinimumIntervalMs - m_last.elapsed())));
}

void DesktopNotifier::showWaiting()
{
    if (m_waiting == 0)
        return;
    QString title = m_waitingTitle;
    if (m_waiting > 1) {
        title = QStringLiteral("%1 new messages").arg(m_waiting);
        if (!m_waitingFrom.isEmpty())
            title += QStringLiteral(" from ") + m_waitingFrom.join(QStringLiteral(", "));
    }
    const QString body = m_waitingBody;
    m_waiting = 0;
    m_waitingFrom.clear();
    show(title, body);
}

void DesktopNotifier::show(const QString &title, const QString &body)
{
    m_last.start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (m_fallback)
            m_fallback(title, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    // Bodies may be read as markup: a "<nick>" must stay text.
    call << QStringLiteral("Tarvex II") << uint(0) << QStringLiteral("tarvex2") << title << body.toHtmlEscaped()
         << QStringList()
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")}} << -1;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, title, body](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            if (m_fallback)
                m_fallback(title, body);
            return;
        }
        Q_EMIT delivered(reply.value());
    });
}
