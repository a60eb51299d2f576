#include "dialogs/SettingsDialogs.h"

#include "core/NetworkList.h"
#include "dialogs/NetworkEditDialog.h"
#include "dialogs/NetworkListDialog.h"

#include "core/ClientManager.h"
#include "core/ProgramDir.h"
#include "dialogs/AddServerDialog.h"
#include "dialogs/BotSetupDialog.h"
#include "dialogs/SetupDialog.h"

namespace {
void ShowAndRaise(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

BotSetupDialog *SettingsDialogs::botSetup() const
{
    return m_botSetup;
}

SetupDialog *SettingsDialogs::setup() const
{
    return m_setup;
}

quint32 SettingsDialogs::loadBotSetupWindow(QWidget *frame)
{
    // Most users never open the window: only its handle, which the bot carries, is needed now.
    m_frame = frame;
    if (!m_botSetupHandle)
        m_botSetupHandle = NextWindowHandle();
    return m_botSetupHandle;
}

BotSetupDialog *SettingsDialogs::loadedBotSetup()
{
    if (!m_botSetup && m_botSetupHandle && !m_botSetupUnloaded) {
        // The client manager reads its settings from the same program folder.
        m_botSetup = new BotSetupDialog(ProgramFile(SettingsFileName()), m_frame, m_botSetupHandle);
        if (m_client)
            m_botSetup->setBotServer(m_client->bot());
    }
    return m_botSetup;
}

BotUserListView *SettingsDialogs::botUserList()
{
    BotSetupDialog *botSetup = loadedBotSetup();
    return botSetup ? botSetup->userList() : nullptr;
}

void SettingsDialogs::clientReady(ClientManager &client, QWidget *frame)
{
    m_client = &client;
    m_frame = frame;
    if (m_botSetup)
        m_botSetup->setBotServer(client.bot());
}

void SettingsDialogs::showSetup()
{
    if (!m_setup && m_client)
        m_setup = new SetupDialog(m_client, m_client->programDirectory(), m_frame);
    if (m_setup)
        ShowAndRaise(m_setup);
}

void SettingsDialogs::showNetworkList()
{
    if (!m_client)
        return;
    if (!m_networkList) {
        m_networkList = new NetworkListDialog(m_client->programDirectory(), m_frame);
        QObject::connect(m_networkList, &NetworkListDialog::connectRequested, m_client,
                         [client = m_client](const QString &name) {
                             if (client)
                                 client->connectNetwork(name);
                         });
    }
    ShowAndRaise(m_networkList);
}

bool SettingsDialogs::networkListAtStart()
{
    if (!m_client)
        return false;
    NetworkList list;
    list.load(m_client->programDirectory());
    return NetworkListDialog::shouldShowAtStart(list);
}

void SettingsDialogs::showBotSetup()
{
    if (BotSetupDialog *botSetup = loadedBotSetup())
        ShowAndRaise(botSetup);
}

void SettingsDialogs::unload(const QString &name)
{
    if (name == QLatin1String("BotSetup")) {
        m_botSetupUnloaded = true;
        delete m_botSetup;
    } else if (name == QLatin1String("Servers")) {
        delete m_setup;
    } else if (name == QLatin1String("AddHost_dlg")) {
        if (m_setup)
            m_setup->addHostDialog()->hide();
    }
}
