#include "windows/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
}

void DesktopNotifier::notify(const QString &title, const QString &body)
{
    if (m_last.isValid() && m_last.elapsed() < MinimumIntervalMs)
        return;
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
