#pragma once

#include "dialogs/SetupPage.h"

// The Setup dialog's "DCC Connections" page: the ports our offers listen on, the address they
// name (for a router's public address), passive sends and chats for users behind NAT, the
// bandwidth limits of sends and receives, and the senders whose files are accepted unasked.
class DccConnectionsPage : public SetupPage
{
    Q_OBJECT
public:
    explicit DccConnectionsPage(QWidget *parent = nullptr);
};
