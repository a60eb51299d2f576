#pragma once

#include "dialogs/SetupPage.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The Setup dialog's "DCC Connections" page: the ports our offers listen on, the address they
// name (for a router's public address), passive sends and chats for users behind NAT, the
// bandwidth limits of sends and receives, and the senders whose files are accepted unasked.
class DccConnectionsPage : public SetupPage
{
    Q_OBJECT
public:
    explicit DccConnectionsPage(QWidget *parent = nullptr);

    void fill(const QObject *client) override;
    QList<IniChange> changes() const override;

private:
    QLineEdit *m_portRange;
    QLineEdit *m_offerAddress;
    QCheckBox *m_passive;
    QSpinBox *m_sendLimit;
    QSpinBox *m_receiveLimit;
    QCheckBox *m_autoAccept;
    QLineEdit *m_autoAcceptMasks;
};
