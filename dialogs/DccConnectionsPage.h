#pragma once

#include "dialogs/SetupPage.h"

// The Setup dialog's "DCC Connections" page: the ports our offers listen on, the address they
// name (for a router's public address), and passive sends and chats for users behind NAT.
class DccConnectionsPage : public SetupPage
{
    Q_OBJECT
public:
    explicit DccConnectionsPage(QWidget *parent = nullptr);
};
