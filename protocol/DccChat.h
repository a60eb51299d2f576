#pragma once

#include "protocol/DccConnection.h"
#include "protocol/DccProtocol.h"

// A DCC chat: lines separated by LF (a CR before it is dropped), each shown in the window
// as "<" + nick + ">   " + text.
class DccChat : public DccConnection
{
    Q_OBJECT
public:
    using DccConnection::DccConnection;

    void offer();
    void accept(const QString &address, int port);
    // Sends one line; a line without its CR LF gets one.
    void send(const QString &line);

protected:
    void started() override;
    void readable() override;
    void peerClosed() override;
    bool raiseOutcome(const QString &failure) override;

private:
    static constexpr qsizetype MaxUnsent = 64 * 1024;
    DccProtocol::LineReader m_lines;
    QByteArray m_unsent;
};
