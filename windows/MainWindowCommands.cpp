#include "windows/MainWindow.h"

#include "core/ClientManager.h"
#include "core/ProgramDir.h"
#include "windows/MainWindowDialogs.h"
#include "windows/NotifyWindow.h"
#include "windows/Twips.h"
#include "windows/WindowsCommon.h"
#include "windows/SplashScreen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QUrl>

// What the menus and toolbar buttons do.

void MainWindow::connectCommand()
{
    if (m_client)
        m_client->ConnectToIrc();
}

void MainWindow::disconnectCommand()
{
    if (m_client)
        m_client->DisconnectFromIrc();
}

void MainWindow::exitCommand()
{
    if (m_client)
        m_client->DisconnectAll();
    close();
}

void MainWindow::showAbout()
{
    if (!m_splash) {
        m_splash = new SplashScreen(this);
        m_splash->move(geometry().center() - m_splash->rect().center());
    }
    m_splash->show();
    m_splash->raise();
    m_splash->activateWindow();
}

QString MainWindow::manualIn(const QString &sharedData)
{
    // The manual is installed beside the shared data folder (share/doc/tarvex2 next to
    // share/tarvex2), in the build tree as in an installation.
    if (sharedData.isEmpty())
        return {};
    return QDir::cleanPath(QDir(sharedData).filePath(QStringLiteral("../doc/tarvex2/manual/index.html")));
}

void MainWindow::showManual()
{
    openManual(manualIn(SharedDataDirectory()));
}

void MainWindow::openManual(const QString &manual)
{
    // A box closing hands the focus back through the area, which would bring another window
    // forward: the window in front stays.
    const auto tell = [this](QMessageBox::Icon icon, const QString &text) {
        QPointer<QMdiSubWindow> shown = m_area->activeSubWindow();
        QMessageBox box(icon, QStringLiteral("Contents"), text, QMessageBox::Ok, this);
        box.exec();
        if (shown)
            m_area->setActiveSubWindow(shown);
    };
    if (manual.isEmpty() || !QFileInfo(manual).isFile()) {
        const QString where = manual.isEmpty() ? QStringLiteral("This copy of the program has no shared data folder beside it, "
                                                                "so it has no manual either.")
                                               : QStringLiteral("It should be at %1.").arg(QDir::toNativeSeparators(manual));
        tell(QMessageBox::Information, QStringLiteral("The manual is not installed. %1\n\n"
                                                      "README.md and docs/ of the source describe the program too.")
                                           .arg(where));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        tell(QMessageBox::Warning, QStringLiteral("No program to show the manual could be started. Open %1 in a web browser.")
                                       .arg(QDir::toNativeSeparators(manual)));
}

void MainWindow::toolbarClicked(const QString &key, bool pressed)
{
    if (key == QLatin1String("connect")) {
        // With no network chosen yet, the user picks one first.
        if (m_client && m_client->isUnused(m_client->activeSession()) && !m_client->activeSession()->network)
            m_dialogs->showNetworkList();
        else
            connectCommand();
    }
    else if (key == QLatin1String("disconnect"))
        disconnectCommand();
    else if (key == QLatin1String("setup"))
        m_dialogs->showSetup();
    else if (key == QLatin1String("bot setup"))
        m_dialogs->showBotSetup();
    else if (key == QLatin1String("script editor"))
        m_dialogs->showScriptEditor();
    else if (key == QLatin1String("scripton"))
        toggleScripting();
    else if (key == QLatin1String("dcc send"))
        dccSendPrompt();
    else if (key == QLatin1String("dcc chat"))
        dccChatPrompt();
    else if (key == QLatin1String("notify")) {
        if (pressed)
            loadNotifyWindow()->ShowNotify();
        else if (m_notify)
            m_notify->hideNotify();
    }
    else if (key == QLatin1String("reconnect")) {
        m_client->setAutoReconnect(pressed);
        showAutoReconnect();
    }
}

// Pressed while a lost connection is tried again: auto reconnect on and Retries above 0.
void MainWindow::showAutoReconnect()
{
    if (QAction *button = toolbarButton(QStringLiteral("reconnect")))
        button->setChecked(m_client->autoReconnect() && m_client->Retries > 0);
}

QString MainWindow::promptNick(const QString &message, const QString &title)
{
    if (m_promptForTests)
        return m_promptForTests(message, title);
    return QInputDialog::getText(this, title, message);   // cancelled: an empty text
}

void MainWindow::dccSendPrompt()
{
    const QString nick = promptNick(QStringLiteral("DCC Send\r\nEnter Nick to send to."), QStringLiteral("DCC Send"));
    if (m_client)
        Common::PickFilesAndSend(*m_client, this, nick);
}

void MainWindow::dccChatPrompt()
{
    const QString nick = promptNick(QStringLiteral("DCC Chat\r\nEnter Nick to Chat with."), QStringLiteral("DCC Chat"));
    if (m_client)
        Common::StartDccChat(*m_client, nick);
}

void MainWindow::toggleScripting()
{
    if (!m_client)
        return;
    m_client->ToggleScriptStatus();
    showScriptStatus();
}

void MainWindow::showScriptStatus()
{
    const bool enabled = m_client && m_client->scripts() && m_client->scripts()->isEnabled();
    setPanel(QStringLiteral("script"), enabled ? QStringLiteral(" Script Enabled ") : QStringLiteral(" Script Disabled "));
}

void MainWindow::resetScripting()
{
    if (!m_client)
        return;
    m_client->ResetScriptEngine();
    showScriptStatus();   // without a script host, a reset leaves scripting off
}

NotifyWindow *MainWindow::loadNotifyWindow()
{
    if (!m_notify) {
        m_notify = new NotifyWindow;
        QMdiSubWindow *subWindow = m_area->addSubWindow(
            m_notify, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_notify->attachTo(subWindow);
        subWindow->resize(TwipsToPixels(2175, this), TwipsToPixels(3690, this));
        subWindow->hide();
        connect(m_notify, &NotifyWindow::closedByUser, this, [this] {
            if (QAction *button = toolbarButton(QStringLiteral("notify")))
                button->setChecked(false);
        });
    }
    return m_notify;
}
