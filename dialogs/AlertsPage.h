#pragma once

#include "dialogs/SetupPage.h"

// The Setup dialog's "Alerts" page: desktop notifications, the tray icon, and what follows a
// nick completed with Tab at the start of a line.
class AlertsPage : public SetupPage
{
    Q_OBJECT
public:
    explicit AlertsPage(QWidget *parent = nullptr);
};
