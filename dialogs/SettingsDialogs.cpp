#include "dialogs/SetupDialogs.h"

#include "core/CClientManager.h"
#include "core/ProgramDir.h"
#include "dialogs/AddHost_dlg.h"
#include "dialogs/BotSetup.h"
#include "dialogs/Servers.h"

namespace {
void ShowAndRaise(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

BotSetup *SetupDialogs::botSetup() const
{
    return m_botSetup;
}

Servers *SetupDialogs::setup() const
{
    return m_setup;
}

quint32 SetupDialogs::loadBotSetupWindow(QWidget *frame)
{
    // The client manager reads its settings from the same program folder.
    if (!m_botSetup)
        m_botSetup = new BotSetup(ProgramFile(SettingsFileName()), frame);
    return m_botSetup->handle();
}

BotUserListView *SetupDialogs::botUserList()
{
    return m_botSetup ? m_botSetup->userList() : nullptr;
}

void SetupDialogs::clientReady(CClientManager &client, QWidget *frame)
{
    m_client = &client;
    m_frame = frame;
    if (m_botSetup)
        m_botSetup->setBotServer(client.bot());
}

void SetupDialogs::showSetup()
{
    if (!m_setup && m_client)
        m_setup = new Servers(m_client, m_client->programDirectory(), m_frame);
    if (m_setup)
        ShowAndRaise(m_setup);
}

void SetupDialogs::showBotSetup()
{
    if (m_botSetup)
        ShowAndRaise(m_botSetup);
}

void SetupDialogs::unload(const QString &name)
{
    if (name == QLatin1String("BotSetup")) {
        delete m_botSetup;
    } else if (name == QLatin1String("Servers")) {
        delete m_setup;
    } else if (name == QLatin1String("AddHost_dlg")) {
        if (m_setup)
            m_setup->addHostDialog()->hide();
    }
}
