#include "windows/ChannelWindow.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/InputLine.h"
#include "windows/MainWindow.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"
#include "windows/Twips.h"
#include "windows/ViewSettings.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>

ChannelWindow::ChannelWindow(MainWindow *frame)
    : ChildWindow(frame, QStringLiteral("chan"), QStringLiteral("channel window"), Minimize::Hides)
    , m_output(new RichTextView(QStringLiteral("chanrtb"), this))
    , m_input(new InputLine(QStringLiteral("sendrtb"), this))
    , m_nicks(new NickList(this))
{
    m_output->setFont(QFont(QStringLiteral("MS Sans Serif")));
    m_input->setFont(QFont(QStringLiteral("Verdana"), 10, QFont::Bold));
    setUpOutput(m_output);
    FollowSettings(m_nicks, [this] { ApplySettingsToNickList(m_nicks, client()); });
    watchFocus(m_input);
    watchFocus(m_nicks);
    m_nicks->viewport()->installEventFilter(this);
    setUpInput(m_input, m_output);
    connect(m_input, &InputLine::lineEntered, this, &ChannelWindow::enterPressed);
    setFocusProxy(m_input);
    buildNickMenu();
    buildMenuBar();
}

OutputView *ChannelWindow::output()
{
    return m_output;
}

NickListView *ChannelWindow::nickList()
{
    return m_nicks;
}

void ChannelWindow::clearOutputView()
{
    m_output->clearLines();
}

void ChannelWindow::UpdateMeFromScript(const QString &szLine)
{
    if (const ClientManager *core = client())
        core->AppendLine(m_output, szLine, core->CLR_CTCP);
}

void ChannelWindow::layoutControls(bool atLoad)
{
    const int width = PixelsToTwips(this->width(), this);
    const int height = PixelsToTwips(this->height(), this);
    const int top = atLoad ? -50 : 0;
    const int outputHeight = std::max(height - 275, 0);
    const int outputWidth = std::max(width - 1635, 0);
    PlaceInTwips(m_output, 0, top, outputWidth, outputHeight);
    PlaceInTwips(m_input, 0, top + outputHeight, outputWidth, 375);
    // The list keeps its design width and reaches a little past the right edge.
    PlaceInTwips(m_nicks, outputWidth, top, 1695, outputHeight + 375 + 40);
    if (!atLoad)
        m_output->setRightTextMargin(outputWidth > 200 ? TwipsToPixels(200, this) : 0);
}

void ChannelWindow::enterPressed(const QString &text)
{
    ClientManager *core = client();
    if (!core)
        return;
    // A server that echoes messages shows them when the echo comes.
    if (!text.startsWith(u'/') && !core->echoesOwnMessages())
        core->AppendLine(m_output, QStringLiteral("[[") + core->NickName + QStringLiteral("]]   ") + text,
                         core->CLR_MESSAGE);
    core->ProcessUserCommands(m_output, text, windowTag());
}

void ChannelWindow::controlFocused()
{
    if (MainWindow *main = frame()) {
        main->selectTab(windowTag());
        main->clearHighlight(windowTag());
    }
}

void ChannelWindow::activated()
{
    if (MainWindow *main = frame())
        main->clearHighlight(windowTag());
}

void ChannelWindow::closeEvent(QCloseEvent *event)
{
    // A window the user was kicked from is already out of ChanWins and has no tab: it has no
    // channel left to part, so its close (at exit, after the client is gone) does nothing.
    ClientManager *core = client();
    if (core && core->chanWins()->find(windowTag()) == this) {
        core->Send(QStringLiteral("PART :") + windowTag() + QStringLiteral("\r\n"));
        core->chanWins()->remove(windowTag());
        if (MainWindow *main = frame())
            main->removeTab(windowTag());
    }
    event->accept();
}

bool ChannelWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nicks->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // Let the list select the row under the pointer first, then offer the menu.
            m_nicks->setCurrentItem(m_nicks->itemAt(mouse->position().toPoint()));
            m_nickMenu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void ChannelWindow::withSelectedNick(const std::function<void(ClientManager &, const QString &)> &action)
{
    ClientManager *core = client();
    const QString nick = m_nicks->selectedNick();
    if (core && !nick.isEmpty())
        action(*core, nick);
}

void ChannelWindow::runCommand(const QString &prefix)
{
    withSelectedNick([this, &prefix](ClientManager &core, const QString &nick) {
        core.ProcessUserCommands(m_output, prefix + nick, QString(""));
    });
}

void ChannelWindow::buildNickMenu()
{
    m_nickMenu = new QMenu(QStringLiteral("NickNames"), this);
    m_nickMenu->setObjectName(QStringLiteral("mnu_nicklist"));
    auto add = [](QMenu *menu, const QString &text, const QString &name, auto handler) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, menu, handler);
        return action;
    };
    QMenu *op = m_nickMenu->addMenu(QStringLiteral("OP Stuff"));
    add(op, QStringLiteral("OP"), QStringLiteral("op_sbmnu"),
        [this] { runCommand(QStringLiteral("/mode ") + windowTag() + QStringLiteral(" +o ")); });
    add(op, QStringLiteral("Deop"), QStringLiteral("deop_sbmnu"),
        [this] { runCommand(QStringLiteral("/mode ") + windowTag() + QStringLiteral(" -o ")); });
    add(op, QStringLiteral("Kick!"), QStringLiteral("kick_sbmnu"), [this] {
        withSelectedNick([this](ClientManager &core, const QString &nick) {
            core.Send(QStringLiteral("KICK ") + windowTag() + u' ' + nick + QStringLiteral(" :") + kickReason()
                      + QStringLiteral("\r\n"));
        });
    });
    add(op, QStringLiteral("Ban!"), QStringLiteral("ban_sbmnu"),
        [this] { runCommand(QStringLiteral("/mode ") + windowTag() + QStringLiteral(" +b ")); });
    add(m_nickMenu, QStringLiteral("Whois"), QStringLiteral("whois_sbmnu"), [this] {
        withSelectedNick([](ClientManager &core, const QString &nick) {
            core.Send(QStringLiteral("WHOIS :") + nick + QStringLiteral("\r\n"));
        });
    });
    add(m_nickMenu, QStringLiteral("Away"), QStringLiteral("away_sbmnu"), [] {});
    QMenu *dcc = m_nickMenu->addMenu(QStringLiteral("DCC Stuff"));
    add(dcc, QStringLiteral("DCC send"), QStringLiteral("dccsnd_mnu"), [this] { runCommand(QStringLiteral("/dcc ")); });
    add(dcc, QStringLiteral("DCC chat"), QStringLiteral("dcccht_sbmnu"), [this] { runCommand(QStringLiteral("/chat ")); });
}

void ChannelWindow::buildMenuBar()
{
    if (MainWindow *main = frame())
        m_menus = main->buildCommandMenus(this, MainWindow::ChannelMenuNames());
}
