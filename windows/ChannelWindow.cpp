/*
 * Ties the controls of a channel window together and turns what the user does in them into
 * requests. Double clicks, topic bar links and member menu entries leave as command lines through
 * commandRequested, while typed lines go straight to the client manager. The member menu is one
 * shared object: nickMenuFor stores the nick and fits the entries to it, and a triggered entry
 * reads that nick later. The client and the frame can both be gone during shutdown, so each use
 * tests for null first.
 */
#include "windows/ChannelWindow.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "text/LineTheme.h"
#include "windows/Appearance.h"
#include "windows/FileDrops.h"
#include "windows/InputLine.h"
#include "windows/MainWindow.h"
#include "windows/NickList.h"
#include "windows/NickListScript.h"
#include "windows/RichTextView.h"
#include "windows/ScriptControls.h"
#include "windows/TopicBar.h"
#include "windows/Twips.h"
#include "windows/ViewSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

ChannelWindow::ChannelWindow(MainWindow *frame)
    : ChildWindow(frame, QStringLiteral("chan"), QStringLiteral("channel window"), Minimize::Hides)
    , m_topic(new TopicBar(this))
    , m_header(new QLabel(this))
    , m_output(new RichTextView(QStringLiteral("chanrtb"), this))
    , m_input(new InputLine(QStringLiteral("sendrtb"), this))
    , m_nicks(new NickList(this))
{
    m_output->setFont(QFont(QStringLiteral("MS Sans Serif")));
    m_input->setFont(ConversationFont(QFont(QStringLiteral("Verdana"), 10, QFont::Bold)));
    m_nicks->setFont(ConversationFont(m_nicks->font()));
    setUpOutput(m_output);
    FollowSettings(m_nicks, [this] { ApplySettingsToNickList(m_nicks, client()); });
    watchFocus(m_input);
    watchFocus(m_nicks);
    // An item view gets its mouse presses on the viewport, not on the list itself, so eventFilter
    // needs this second filter to see right clicks.
    m_nicks->viewport()->installEventFilter(this);
    FileDrops::acceptOn(m_nicks, [this] { return client(); });
    setUpInput(m_input, m_output);
    connect(m_input, &InputLine::lineEntered, this, &ChannelWindow::enterPressed);
    // Giving the window the focus puts the cursor in the input line.
    setFocusProxy(m_input);
    m_header->setObjectName(QStringLiteral("nickheader"));
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setWordWrap(true);
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(m_topic, &TopicBar::topicEdited, this, &ChannelWindow::topicEdited);
    connect(m_topic, &TopicBar::channelActivated, this,
            [this](const QString &channel) { Q_EMIT commandRequested(QStringLiteral("/join ") + channel); });
    connect(m_nicks, &NickList::membersChanged, this, [this] {
        // A names burst changes the list many times: the header follows once.
        if (!m_headerPending) {
            m_headerPending = true;
            // The zero timer fires once control is back in the event loop, so 200 changes in one
            // burst give one update. updateHeader clears the flag, and the next change can
            // schedule again.
            QTimer::singleShot(0, this, &ChannelWindow::updateHeader);
        }
    });
    connect(m_nicks, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (const QString nick = NickList::nickOf(item); !nick.isEmpty())
            Q_EMIT commandRequested(QStringLiteral("/query ") + nick);
    });
    // A member's nick in the conversation has the member menu too.
    m_output->setNickTest([this](const QString &word) { return m_nicks->has(word); });
    connect(m_output, &RichTextView::nickMenuRequested, this, &ChannelWindow::popupNickMenu);
    // Fills the header before the first member or mode arrives.
    updateHeader();
}

OutputView *ChannelWindow::output()
{
    return m_output;
}

NickListView *ChannelWindow::nickList()
{
    return m_nicks;
}

void ChannelWindow::setTopic(const QString &topic)
{
    m_topic->setTopic(topic);
}

void ChannelWindow::setTopicEditable(bool editable)
{
    m_topic->setEditable(editable);
}

void ChannelWindow::setChannelModes(const QString &modes)
{
    // Taken before m_modes is overwritten. Only a switch between no modes and some modes causes a
    // new layout: "" to "+nt" does, "+nt" to "+nst" changes just the text. updateHeader has to run
    // before the layout, which measures the label's new text.
    const bool hadModes = !m_modes.isEmpty();
    m_modes = modes.trimmed();
    updateHeader();
    // The header grew or shrank by the modes' line: the bars take their new height.
    if (hadModes != !m_modes.isEmpty() && height() > 0)
        layoutControls(false);
}

void ChannelWindow::updateHeader()
{
    // Cleared on direct calls too, such as from setChannelModes; a timer still waiting then just
    // sets the same text again.
    m_headerPending = false;
    const QString counts = MemberCounts(m_nicks->operatorCount(), m_nicks->memberCount());
    m_header->setText(m_modes.isEmpty() ? counts : m_modes + u'\n' + counts);
    m_header->setToolTip(m_modes.isEmpty() ? counts : tr("Channel modes: %1").arg(m_modes) + u'\n' + counts);
}

void ChannelWindow::clearOutputView()
{
    m_output->clearLines();
}

QObject *ChannelWindow::chanrtbScript()
{
    return ScriptObjectOf<OutputViewScript>(m_output, static_cast<ChildWindow *>(this));
}

QObject *ChannelWindow::sendrtbScript()
{
    return ScriptObjectOf<InputLineScript>(m_input);
}

QObject *ChannelWindow::nicklistScript()
{
    return ScriptObjectOf<NickListScript>(m_nicks);
}

void ChannelWindow::UpdateMeFromScript(const QString &szLine)
{
    // Without a client the line is dropped.
    if (const ClientManager *core = client())
        core->AppendLine(m_output, szLine, core->CLR_CTCP);
}

// Places the controls by hand in twips, from the top down: bars, then conversation and list, then
// input. With a height of 6000 and bars of 300, a later layout gives the conversation 6000 - 275 -
// 300 = 5425 and starts the input at 5725. With a width of 8000 the conversation gets 6365, and
// the header's 1635 fills the rest.
void ChannelWindow::layoutControls(bool atLoad)
{
    const int width = PixelsToTwips(this->width(), this);
    const int height = PixelsToTwips(this->height(), this);
    // The topic bar and the members' header share one height, over the text and the list.
    // (the header's two lines, modes and counts, when the channel has modes).
    const int headerHeight = m_header->heightForWidth(TwipsToPixels(1635, this));
    // Both heights are pixels here; the taller one wins and is converted once.
    const int barHeight = PixelsToTwips(std::max(m_topic->sizeHint().height(), headerHeight), this);
    // The first layout puts the bars 50 twips above the client area, and everything below moves up
    // with them.
    const int barTop = atLoad ? -50 : 0;
    const int top = barTop + barHeight;
    // Clamped, because a window smaller than the fixed parts would give negative sizes.
    const int outputHeight = std::max(height - 275 - barHeight, 0);
    const int outputWidth = std::max(width - 1635, 0);
    PlaceInTwips(m_topic, 0, barTop, outputWidth, barHeight);
    PlaceInTwips(m_output, 0, top, outputWidth, outputHeight);
    PlaceInTwips(m_input, 0, top + outputHeight, outputWidth, 375);
    // The list keeps its design width and reaches a little past the right edge.
    PlaceInTwips(m_header, outputWidth, barTop, 1635, barHeight);
    PlaceInTwips(m_nicks, outputWidth, top, 1695, outputHeight + 375 + 40);
    // The text margin is left alone in the first layout; later it is 200 twips, or none when the
    // conversation is no wider than that.
    if (!atLoad)
        m_output->setRightTextMargin(outputWidth > 200 ? TwipsToPixels(200, this) : 0);
}

QWidget *ChannelWindow::inputWidget() const
{
    return m_input;
}

void ChannelWindow::enterPressed(const QString &text)
{
    // A line entered after the client is released goes nowhere.
    ClientManager *core = client();
    if (!core)
        return;
    core->submitInput(m_output, text, windowTag());
}

// Reached through ChildWindow::eventFilter when the input, the member list or the conversation
// gets the focus. Working in the window selects its tab and counts as having read it.
void ChannelWindow::controlFocused()
{
    if (MainWindow *main = frame()) {
        main->selectTab(listKey());
        main->clearHighlight(listKey());
    }
}

void ChannelWindow::activated()
{
    if (MainWindow *main = frame())
        main->clearHighlight(listKey());
}

void ChannelWindow::closeEvent(QCloseEvent *event)
{
    // A window the user was kicked from is already out of ChanWins and has no tab: it has no
    // channel left to part, so its close (at exit, after the client is gone) does nothing.
    if (ClientManager *core = client())
        core->windowClosing(this);
    // The client is told first, while the frame still knows the window.
    if (MainWindow *main = frame())
        main->forgetWindow(this);
    // Nothing here can refuse the close.
    event->accept();
}

bool ChannelWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nicks->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // The row under the pointer becomes the selected one, and the menu is its member's.
            QListWidgetItem *item = m_nicks->itemAt(mouse->position().toPoint());
            // Off the rows the item is null: no row stays current and no menu opens.
            m_nicks->setCurrentItem(item);
            if (item)
                popupNickMenu(NickList::nickOf(item), mouse->globalPosition().toPoint());
            // Swallows the press, so the list does not handle the right click a second time.
            return true;
        }
    }
    // The base filter passes typed keys to the input and reports focus changes, so other events
    // must reach it.
    return ChildWindow::eventFilter(watched, event);
}

void ChannelWindow::popupNickMenu(const QString &nick, const QPoint &globalPos)
{
    // popup returns at once, so the nick has to outlive this call; nickMenuFor keeps it in
    // m_menuNick.
    nickMenuFor(nick)->popup(globalPos);
}

QMenu *ChannelWindow::nickMenu()
{
    // Built when first asked for: most windows never show it, and its dozen entries cost
    // more than the rest of an empty channel window.
    if (!m_nickMenu)
        buildNickMenu();
    return m_nickMenu;
}

QMenu *ChannelWindow::nickMenuFor(const QString &nick)
{
    // Called for its effect: m_nickMenu is null until the first request.
    nickMenu();
    m_menuNick = nick;
    m_nickMenu->setTitle(nick);
    // Of each pair, the entry that changes the member's status.
    const QString prefixes = m_nicks->prefixes(nick, m_nicks->prefixOrder());
    // Finds entries by the object names given in buildNickMenu; a name that matches none is
    // skipped silently, so the two places must agree.
    auto show = [this](const char *name, bool visible) {
        if (QAction *action = m_nickMenu->findChild<QAction *>(QString::fromLatin1(name)))
            action->setVisible(visible);
    };
    // The two signs are tested apart: a member with "@+" is offered Deop and Devoice, one with
    // neither sign Op and Voice.
    const bool op = prefixes.contains(u'@'), voiced = prefixes.contains(u'+');
    show("op_sbmnu", !op);
    show("deop_sbmnu", op);
    show("voice_sbmnu", !voiced);
    show("devoice_sbmnu", voiced);
    return m_nickMenu;
}

void ChannelWindow::requestForMenuNick(const QStringList &patterns)
{
    if (m_menuNick.isEmpty())
        return;
    // Works on a copy of each pattern, as the menu entry keeps its patterns for the next use. For
    // bob in #chan, "/kick {channel} {nick} {reason}" becomes "/kick #chan bob Bye!".
    for (QString line : patterns) {
        line.replace(QLatin1String("{channel}"), windowTag());
        line.replace(QLatin1String("{reason}"), kickReason());
        // The nick goes in last: IRC nicks may contain braces, and one that looks like a
        // placeholder must not be replaced in turn.
        line.replace(QLatin1String("{nick}"), m_menuNick);
        Q_EMIT commandRequested(line);
    }
}

void ChannelWindow::buildNickMenu()
{
    m_nickMenu = new QMenu(QStringLiteral("NickNames"), this);
    m_nickMenu->setObjectName(QStringLiteral("mnu_nicklist"));
    struct Entry
    {
        const char *text;
        const char *name;
        const char *line;         // with {channel}, {nick} and {reason} to fill in
        // A second command, sent after the first; null for entries with just one.
        const char *then = nullptr;
    };
    const Entry entries[] = {
        {"Query", "query_sbmnu", "/query {nick}"},
        {"Whois", "whois_sbmnu", "/whois {nick}"},
        {nullptr, nullptr, nullptr},
        {"Op", "op_sbmnu", "/op {channel} {nick}"},
        {"Deop", "deop_sbmnu", "/deop {channel} {nick}"},
        {"Voice", "voice_sbmnu", "/voice {channel} {nick}"},
        {"Devoice", "devoice_sbmnu", "/devoice {channel} {nick}"},
        {"Kick", "kick_sbmnu", "/kick {channel} {nick} {reason}"},
        {"Ban", "ban_sbmnu", "/ban {channel} {nick}"},
        // Banned first, so that the member cannot come straight back.
        {"Kick and ban", "kickban_sbmnu", "/ban {channel} {nick}", "/kick {channel} {nick} {reason}"},
        {nullptr, nullptr, nullptr},
        {"Ignore", "ignore_sbmnu", "/ignore {nick}"},
        {"Send file", "dccsnd_mnu", "/dcc {nick}"},
        {"Chat", "dcccht_sbmnu", "/chat {nick}"},
        {nullptr, nullptr, nullptr},
    };
    for (const Entry &entry : entries) {
        // A row without text stands for a separator.
        if (!entry.text) {
            m_nickMenu->addSeparator();
            continue;
        }
        QAction *action = m_nickMenu->addAction(QString::fromLatin1(entry.text));
        action->setObjectName(QString::fromLatin1(entry.name));
        QStringList lines = {QString::fromLatin1(entry.line)};
        if (entry.then)
            lines.append(QString::fromLatin1(entry.then));
        // Captures the patterns but not the nick, which is read when the entry is triggered, so
        // the same menu serves every member.
        connect(action, &QAction::triggered, this, [this, lines] { requestForMenuNick(lines); });
    }
    // Kept out of the table because it fills the clipboard and sends no command.
    QAction *copy = m_nickMenu->addAction(tr("Copy nick"));
    copy->setObjectName(QStringLiteral("copynick_sbmnu"));
    connect(copy, &QAction::triggered, this, [this] {
        if (!m_menuNick.isEmpty())
            QGuiApplication::clipboard()->setText(m_menuNick);
    });
}

QList<QMenu *> ChannelWindow::menus()
{
    // exchange returns the old flag and sets it, so the build is tried once. Without a frame at
    // that moment the list stays empty.
    if (!std::exchange(m_menusBuilt, true))
        if (MainWindow *main = frame())
            m_menus = main->buildCommandMenus(this, MainWindow::ChannelMenuNames());
    return m_menus;
}
