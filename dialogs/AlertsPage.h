#pragma once

#include "dialogs/SetupPage.h"

class QCheckBox;
class QLineEdit;

// The Setup dialog's "Alerts" page: desktop notifications, the tray icon, and what follows a
// nick completed with Tab at the start of a line.
class AlertsPage : public SetupPage
{
    Q_OBJECT
public:
    explicit AlertsPage(QWidget *parent = nullptr);

    void fill(const QObject *client) override;
    QList<IniChange> changes() const override;

private:
    QCheckBox *m_notifications;
    QCheckBox *m_trayIcon;
    QLineEdit *m_nickSuffix;
};
