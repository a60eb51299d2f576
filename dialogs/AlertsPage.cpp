#include "dialogs/AlertsPage.h"

#include <QFormLayout>
#include <QLineEdit>

AlertsPage::AlertsPage(QWidget *parent) : SetupPage(parent)
{
    setObjectName(QStringLiteral("alerts_fr"));
    auto *form = new QFormLayout(this);
    m_fields.addCheck(form, "DesktopNotifications", QStringLiteral("NotificationsCheck"));
    m_fields.addCheck(form, "TrayIcon", QStringLiteral("TrayIconCheck"));
    QLineEdit *suffix = m_fields.addText(form, "NickCompletionSuffix", QStringLiteral("NickSuffix"),
                                         [](const QString &text) { return text.trimmed(); });
    suffix->setMaxLength(8);
    suffix->setToolTip(QStringLiteral("Written after a nick that Tab completed at the start of a line, before a blank"));
}
