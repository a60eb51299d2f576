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

    // Our offer: we listen, or (Passive) we ask the peer to listen and wait for its answer.
    void offer();
    void accept(const QString &address, int port);
    // The peer's passive offer: we listen and answer with our port and its token.
    void answerPassive(const QString &token);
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
