#pragma once

#include "core/ClientManager.h"

// Makes a session current for as long as it lives, then restores the one before (scopes nest:
// an event may run a command that raises an event of another session).
class ClientManager::SessionScope
{
public:
    SessionScope(ClientManager &client, NetworkSession *session)
        : m_client(client), m_previous(client.m_session)
    {
        ++m_client.m_scopeDepth;
        if (session)
            m_client.m_session = session;
    }
    ~SessionScope()
    {
        m_client.m_session = --m_client.m_scopeDepth == 0 ? m_client.m_active : m_previous;
    }
    SessionScope(const SessionScope &) = delete;
    SessionScope &operator=(const SessionScope &) = delete;

private:
    ClientManager &m_client;
    NetworkSession *m_previous;
};
