#include "dialogs/AlertsPage.h"

#include "core/Settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

AlertsPage::AlertsPage(QWidget *parent)
    : SetupPage(parent)
    , m_notifications(new QCheckBox(QStringLiteral("Tell me on the desktop about highlights and private messages "
                                                   "while the window is in the background")))
    , m_trayIcon(new QCheckBox(QStringLiteral("Show an icon in the system tray with the unread highlights")))
    , m_nickSuffix(new QLineEdit)
{
    setObjectName(QStringLiteral("alerts_fr"));
    m_notifications->setObjectName(QStringLiteral("NotificationsCheck"));
    m_trayIcon->setObjectName(QStringLiteral("TrayIconCheck"));
    m_nickSuffix->setObjectName(QStringLiteral("NickSuffix"));
    m_nickSuffix->setMaxLength(8);
    m_nickSuffix->setToolTip(QStringLiteral("Written after a nick that Tab completed at the start of a line, "
                                            "before a blank"));
    auto *form = new QFormLayout(this);
    form->addRow(m_notifications);
    form->addRow(m_trayIcon);
    form->addRow(QStringLiteral("After a completed nick:"), m_nickSuffix);
}

void AlertsPage::fill(const QObject *client)
{
    const auto setting = [client](const char *property) { return client ? client->property(property) : QVariant(); };
    m_notifications->setChecked(setting("DesktopNotifications").toBool());
    m_trayIcon->setChecked(setting("TrayIcon").toBool());
    m_nickSuffix->setText(setting("NickCompletionSuffix").toString());
}

QList<IniChange> AlertsPage::changes() const
{
    return {
        {QStringLiteral("CLIENT"), QStringLiteral("NOTIFICATIONS"), YesNoText(m_notifications->isChecked())},
        {QStringLiteral("CLIENT"), QStringLiteral("TRAYICON"), YesNoText(m_trayIcon->isChecked())},
        {QStringLiteral("CLIENT"), QStringLiteral("NICKSUFFIX"), m_nickSuffix->text().trimmed()},
    };
}
