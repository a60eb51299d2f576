#include "protocol/IrcEngine.h"

#include "protocol/IrcMask.h"
#include "protocol/IrcMessage.h"
#include "protocol/IrcNumerics.h"

#include <QElapsedTimer>
#include <QSslSocket>

#include <algorithm>
#include <utility>

// Incoming lines: reading them off the socket, parsing, and raising one event per command or reply.

using namespace IrcNumeric;

namespace {
constexpr char CtcpMarker = '\x01';
// Incoming lines are handled in slices of about SliceNs, read off the socket ReadChunkBytes at
// a time. The clock is read every few lines, as many as the lines so far say fit in half the
// time left, and after every line once lines get dear (one may open a window, which costs
// milliseconds), so a slice ends within about a line of its time. When what the event loop does between two
// slices (painting, input, timers) takes longer, the next slice may take as long, up to
// MaxSliceNs, so that a burst still gets about half the time.
constexpr qint64 SliceNs = 4'000'000;
constexpr qint64 MaxSliceNs = 12'000'000;
constexpr qint64 ReadChunkBytes = 64 * 1024;
constexpr qsizetype MaxLinesUnclocked = 32;

// How many lines may pass before the slice's clock is read again: lines handled in `elapsed`
// so far predict the next ones, and half the time left is given to them.
qsizetype linesBeforeNextClock(qsizetype handled, qint64 elapsed, qint64 budget)
{
    const qint64 left = budget - elapsed;
    if (elapsed <= 0)
        return MaxLinesUnclocked;
    return qsizetype(std::clamp<qint64>(handled * left / (2 * elapsed), 1, MaxLinesUnclocked));
}

bool isChannel(const QString &target)
{
    if (target.isEmpty())
        return false;
    const char16_t first = target.front().unicode();
    return first == u'#' || first == u'&' || first == u'+' || first == u'!';
}

// The readable text of a reply: its parameters after the first (the target, our nick).
QString replyText(const IrcMessage &message)
{
    return (message.params.size() > 1 ? message.params.mid(1) : message.params).join(QLatin1Char(' '));
}

} // namespace

// Reads what arrived and handles the complete lines in a slice of a few milliseconds, then lets
// the event loop paint and take input before the next slice. The socket is read only as fast
// as slices handle its lines, so a burst waits in the system's buffers, not in ours.
bool IrcEngine::readIncoming()
{
    return handleIncoming(Incoming::Slice);
}

// Handlers may open a modal question whose event loop brings us here again, so the read
// position lives in members. Returns false when we were released or the connection was
// replaced (the caller must return at once).
bool IrcEngine::handleIncoming(Incoming how)
{
    if (!m_socket)
        return true;
    // Events released after a modal question are raised first: lines handled meanwhile would
    // only queue behind them.
    if (how == Incoming::Slice && isReleasingHeldEvents()) {
        postReadOn();
        return true;
    }
    const quint64 generation = m_generation;
    // The time since the last slice ended is what the event loop took between the two.
    const qint64 between = m_sliceClock.isValid() ? m_sliceClock.nsecsElapsed() : 0;
    const qint64 budget = std::clamp(between, SliceNs, MaxSliceNs);
    QElapsedTimer slice;
    slice.start();
    qsizetype handled = 0, nextClock = 1;
    for (;;) {
        qsizetype newline;
        while ((newline = m_inbox.indexOf('\n', m_inboxPos)) >= 0) {
            if (how == Incoming::Slice && handled == nextClock) {
                const qint64 elapsed = slice.nsecsElapsed();
                if (elapsed > budget) {
                    m_sliceClock.start();
                    postReadOn();
                    return true;
                }
                nextClock = handled + linesBeforeNextClock(handled, elapsed, budget);
            }
            ++handled;
            const qsizetype start = m_inboxPos;
            m_inboxPos = newline + 1;
            if (m_skippingLongLine || newline - start > MaxLineLength) {
                m_skippingLongLine = false;
                continue;
            }
            // A handler may hold the thread in a modal question: its event loop reads on from
            // here, so lines already received (a PING among them) are handled meanwhile.
            if (!m_readOnPosted && (m_inbox.indexOf('\n', m_inboxPos) >= 0 || m_socket->bytesAvailable() > 0))
                postReadOn();
            const QByteArray line = QByteArray::fromRawData(m_inbox.constData() + start, newline - start);
            if (!processLine(line))
                return false;
            if (generation != m_generation || !isRouted())
                return generation == m_generation;
            if (std::exchange(m_endSlice, false) && how == Incoming::Slice) {
                m_sliceClock.start();
                postReadOn();
                return true;
            }
        }
        m_inbox.remove(0, m_inboxPos);
        m_inboxPos = 0;
        if (m_inbox.size() > MaxLineLength) {
            // An endless line: drop it up to its end.
            m_inbox.clear();
            m_skippingLongLine = true;
        }
        // Read straight behind what is left, without a buffer in between.
        const qsizetype kept = m_inbox.size();
        const qint64 waiting = qMin(m_socket->bytesAvailable(), ReadChunkBytes);
        m_inbox.resize(kept + waiting);
        const qint64 arrived = waiting > 0 ? m_socket->read(m_inbox.data() + kept, waiting) : 0;
        m_inbox.resize(kept + qMax<qint64>(arrived, 0));
        if (arrived <= 0) {
            m_sliceClock.invalidate();   // all handled: the next slice starts a burst afresh
            m_readMs = -1;
            return true;
        }
        m_readMs = QDateTime::currentMSecsSinceEpoch();
        noteLineReceived();
    }
}

void IrcEngine::postReadOn()
{
    if (m_readOnPosted)
        return;
    m_readOnPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_readOnPosted = false;
        if (isRouted())
            readIncoming();
    }, Qt::QueuedConnection);
}

const QHash<QString, IrcEngine::Handler> &IrcEngine::commandHandlers()
{
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("PING"), &IrcEngine::handlePing},
        {QStringLiteral("PONG"), &IrcEngine::handlePong},
        {QStringLiteral("ERROR"), &IrcEngine::handleError},
        {QStringLiteral("PRIVMSG"), &IrcEngine::handlePrivmsg},
        {QStringLiteral("NOTICE"), &IrcEngine::handleNotice},
        {QStringLiteral("JOIN"), &IrcEngine::handleJoin},
        {QStringLiteral("PART"), &IrcEngine::handlePart},
        {QStringLiteral("QUIT"), &IrcEngine::handleQuit},
        {QStringLiteral("KICK"), &IrcEngine::handleKick},
        {QStringLiteral("NICK"), &IrcEngine::handleNick},
        {QStringLiteral("MODE"), &IrcEngine::handleMode},
        {QStringLiteral("TOPIC"), &IrcEngine::handleTopic},
        {QStringLiteral("INVITE"), &IrcEngine::handleInvite},
        {QStringLiteral("AWAY"), &IrcEngine::handleAway},
        {QStringLiteral("CHGHOST"), &IrcEngine::handleChghost},
        {QStringLiteral("ACCOUNT"), &IrcEngine::handleAccount},
        {QStringLiteral("BATCH"), &IrcEngine::handleBatch},
        {QStringLiteral("ACK"), &IrcEngine::handleQuietly},
        {QStringLiteral("TAGMSG"), &IrcEngine::handleTagmsg},
        {QStringLiteral("SETNAME"), &IrcEngine::handleSetname},
    };
    return handlers;
}

bool IrcEngine::processLine(const QByteArray &line)
{
    IrcMessage message = IrcMessage::parse(line, m_lineCache);
    if (message.command.isEmpty())
        return true;
    if (m_reportsRawLines) {
        QByteArray raw = line;
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString text = QString::fromUtf8(raw);
        if (!raise([=, this] { Q_EMIT onRawLine(text); }, Held::Droppable))
            return false;
    }
    bool alive = true;
    if (collectBatchLine(message, alive))
        return alive;
    if (!handleMessage(message))
        return false;
    m_lineCache.recycle(message);
    return true;
}

bool IrcEngine::handleMessage(const IrcMessage &message)
{
    // A reply to a labelled request on its own line; a batch of them comes through its batch.
    const auto label = message.tags.constFind(QStringLiteral("label"));
    if (label != message.tags.cend() && !label.value().isEmpty()
        && message.command.compare(QLatin1String("BATCH"), Qt::CaseInsensitive) != 0)
        return deliverLabeled(label.value(), {message});
    return dispatchTimed(message);
}

bool IrcEngine::dispatchTimed(const IrcMessage &message)
{
    // The line's server-time holds while its events are raised, and only then.
    m_lineTime = message.tags.contains(QStringLiteral("time"))
                     ? QDateTime::fromString(message.tags.value(QStringLiteral("time")), Qt::ISODateWithMs)
                     : QDateTime();
    m_lineArrivalMs = std::max<qint64>(m_readMs, 0);
    const QString account = message.tags.value(QStringLiteral("account"));
    if (!account.isEmpty() && message.prefix.contains(QLatin1Char('!')))
        m_users.setAccount(message.nick, account);
    const quint64 generation = m_generation;
    const bool alive = dispatchMessage(message);
    if (alive && generation == m_generation) {
        m_lineTime = QDateTime();
        m_lineArrivalMs = 0;
    }
    return alive;
}

bool IrcEngine::dispatchMessage(const IrcMessage &message)
{
    const int numeric = message.numeric();
    learnUserHost(message, numeric);
    if (m_caps) {
        CapNegotiator::Step step;
        if (m_caps->handle(message, step))
            return applyStep(step);
    }
    if (numeric)
        return handleNumeric(message, numeric);
    // The lines of a flood mostly share their command's string (the parser's): its handler is
    // looked up once. A string held here cannot be freed and reused for another text, so the
    // same characters mean the same command.
    if (message.command.constData() != m_lastCommand.constData() || message.command.size() != m_lastCommand.size()) {
        const auto &handlers = commandHandlers();
        auto handler = handlers.constFind(message.command);
        if (handler == handlers.cend())
            handler = handlers.constFind(message.command.toUpper());
        m_lastCommand = message.command;
        m_lastHandler = handler != handlers.cend() ? handler.value() : &IrcEngine::handleOther;
    }
    return (this->*m_lastHandler)(message);
}

QString IrcEngine::senderOf(const IrcMessage &message) const
{
    return message.prefix.isEmpty() ? m_serverName : message.nick;
}

void IrcEngine::fillEvent(IrcEvent &event, const IrcMessage &message) const
{
    event.sender.nick = senderOf(message);
    event.sender.user = message.user;
    event.sender.host = message.host;
    event.sender.prefix = message.prefix;
    if (!message.tags.isEmpty()) {
        event.sender.account = message.tags.value(QStringLiteral("account"));
        event.tags = message.tags;
    }
    if (!message.params.isEmpty()) {
        event.target = message.params.at(0);
        if (message.params.size() > 1)
            event.text = message.params.at(1);
    }
    event.timeFromServer = m_lineTime.isValid();
    event.time = event.timeFromServer ? m_lineTime : arrivalTime();
}

// When the line came, as a date: the lines of one read arrived together and share the read's
// time (now, outside a read); a burst's reads mostly share their millisecond, and its date is
// made once.
QDateTime IrcEngine::arrivalTime() const
{
    const qint64 now = m_readMs >= 0 ? m_readMs : QDateTime::currentMSecsSinceEpoch();
    if (now != m_arrivalMs) {
        m_arrivalMs = now;
        m_arrivalTime = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    }
    return m_arrivalTime;
}

bool IrcEngine::handlePing(const IrcMessage &message)
{
    // Answered at once, past the queue: the server must not wait behind a long paste.
    writeLine(message.params.isEmpty() ? QByteArray("PONG\r\n")
                                       : "PONG :" + message.params.last().toUtf8() + "\r\n");
    return true;
}

bool IrcEngine::handlePong(const IrcMessage &message)
{
    // The answer to the session's own keep-alive PING tells the user nothing; the answer to a
    // PING the user sent shows like any other line.
    if (!m_keepAliveToken.isEmpty() && !message.params.isEmpty() && message.params.last() == m_keepAliveToken) {
        m_keepAliveToken.clear();
        return true;
    }
    return handleOther(message);
}

bool IrcEngine::handleError(const IrcMessage &message)
{
    // The server closes the link next; the text is the reason reported then.
    m_closingReason = message.params.value(message.params.size() - 1);
    return true;
}

bool IrcEngine::handlePrivmsg(const IrcMessage &message)
{
    if (isIgnored(message))
        return true;
    auto event = eventOf<IrcMessageEvent>(message);
    const QString &nick = event.sender.nick, &target = event.target, &text = event.text;
    const bool own = isOwnNick(nick);
    if (own && hasCapability(QStringLiteral("echo-message")))
        return raise([this, event = std::move(event)] { Q_EMIT onEchoMessage(event); });
    if (own && hasCapability(QStringLiteral("znc.in/self-message")) && !isOwnNick(target))
        return raise([this, event = std::move(event)] { Q_EMIT onSelfMessage(event); });
    const bool toChannel = isChannel(target);
    const bool isCtcp = text.startsWith(QLatin1Char(CtcpMarker));
    const bool isAction = isCtcp && QStringView(text).mid(1, 6) == QLatin1String("ACTION")
                          && (text.size() == 7 || text.at(7) == QLatin1Char(' ')
                              || text.at(7) == QLatin1Char(CtcpMarker));
    if (isCtcp && !(toChannel && isAction)) {
        auto query = eventOf<IrcCtcpEvent>(message);
        // The word after the marker; without arguments it keeps the closing marker.
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        query.command = blank < 0 ? text.mid(1) : text.mid(1, blank - 1);
        query.extras = blank < 0 ? QString() : text.mid(blank + 1);
        return raise([this, query = std::move(query)] { Q_EMIT onCTCP(query); }, Held::Droppable);
    }
    if (toChannel)
        return raise([this, event = std::move(event)] { Q_EMIT onChanMsg(event); }, Held::Droppable);
    return raise([this, event = std::move(event)] { Q_EMIT onPrivMsg(event); }, Held::Droppable);
}

bool IrcEngine::handleNotice(const IrcMessage &message)
{
    if (isIgnored(message))
        return true;
    auto event = eventOf<IrcMessageEvent>(message);
    if (isOwnNick(event.sender.nick) && hasCapability(QStringLiteral("echo-message")))
        return true;   // our own notice: shown when it was sent
    QString &text = event.text;
    text = message.params.value(message.params.size() - 1);
    if (text.startsWith(QLatin1Char(CtcpMarker))) {
        // A CTCP reply: shown as its plain text.
        text.remove(0, 1);
        if (text.endsWith(QLatin1Char(CtcpMarker)))
            text.chop(1);
    }
    return raise([this, event = std::move(event)] { Q_EMIT onNotice(event); }, Held::Droppable);
}

bool IrcEngine::handleJoin(const IrcMessage &message)
{
    auto event = eventOf<IrcJoinEvent>(message);
    event.text.clear();
    if (hasCapability(QStringLiteral("extended-join")) && message.params.size() > 1)
        m_users.setAccount(event.sender.nick, message.params.at(1));
    return raise([=, this] { Q_EMIT onNickJoin(event); });
}

bool IrcEngine::handlePart(const IrcMessage &message)
{
    const auto event = eventOf<IrcPartEvent>(message);
    return raise([=, this] { Q_EMIT onNickPart(event); });
}

bool IrcEngine::handleQuit(const IrcMessage &message)
{
    auto event = eventOf<IrcQuitEvent>(message);
    event.target.clear();
    event.text = message.params.value(0);
    m_users.forget(event.sender.nick);
    return raise([=, this] { Q_EMIT onNickQuit(event); });
}

bool IrcEngine::handleKick(const IrcMessage &message)
{
    auto event = eventOf<IrcKickEvent>(message);
    event.kicked = message.params.value(1);
    event.text = message.params.value(2);
    return raise([=, this] { Q_EMIT onNickKick(event); });
}

bool IrcEngine::handleNick(const IrcMessage &message)
{
    auto event = eventOf<IrcNickEvent>(message);
    event.target.clear();
    event.newNick = message.params.value(0);
    if (isOwnNick(event.sender.nick))
        m_currentNick = event.newNick;
    m_users.renamed(event.sender.nick, event.newNick);
    return raise([=, this] { Q_EMIT onNickChanged(event); });
}

bool IrcEngine::handleMode(const IrcMessage &message)
{
    if (!isChannel(message.params.value(0)))
        return handleOther(message);   // a user mode
    auto event = eventOf<IrcModeEvent>(message);
    event.text.clear();
    return raiseChannelModes(event, message.params.mid(1));
}

bool IrcEngine::handleTopic(const IrcMessage &message)
{
    const auto event = eventOf<IrcTopicEvent>(message);
    return raise([=, this] { Q_EMIT onTopicChanged(event); });
}

bool IrcEngine::handleInvite(const IrcMessage &message)
{
    auto event = eventOf<IrcInviteEvent>(message);
    event.invited = message.params.value(0);
    event.target = message.params.value(1);
    event.text.clear();
    if (!isOwnNick(event.invited)) {
        // invite-notify: someone else was invited to a channel we are on.
        const QString text =
            QStringLiteral("*** %1 invited %2 to %3").arg(event.sender.nick, event.invited, event.target);
        return raise([=, this] { Q_EMIT onOtherInvited(event); })
               && raise([=, this] { Q_EMIT onServerMessage(text); });
    }
    return raise([=, this] { Q_EMIT onNickInvite(event); });
}

bool IrcEngine::handleNumeric(const IrcMessage &message, int numeric)
{
    const QString text = replyText(message);
    switch (numeric) {
    case RPL_WELCOME:
        m_welcomed = true;
        m_welcomedNick = message.params.value(0);
        m_registrationTimer.stop();
        if (!message.params.value(0).isEmpty())
            m_currentNick = message.params.at(0);
        pumpQueue();   // lines held back during negotiation
        break;
    case RPL_ISUPPORT:
        readServerFeatures(message);
        break;
    case RPL_ISON: {
        const QString nicks = message.params.size() > 1 ? message.params.last().trimmed() : QString();
        return raise([=, this] { Q_EMIT onNotifyNicks(nicks); });
    }
    case RPL_NAMREPLY: {   // [target] [symbol] channel :nicks
        if (message.params.size() < 3)
            break;
        const QString channel = message.params.at(message.params.size() - 2);
        // The entries (separated by any white space) one blank apart, each as the nick list takes it.
        const QString &list = message.params.last();
        QString nicks;
        nicks.reserve(list.size());
        for (qsizetype i = 0; i < list.size();) {
            while (i < list.size() && list.at(i).isSpace())
                ++i;
            const qsizetype from = i;
            while (i < list.size() && !list.at(i).isSpace())
                ++i;
            if (i == from)
                continue;
            if (!nicks.isEmpty())
                nicks += QLatin1Char(' ');
            appendNamesEntry(nicks, QStringView(list).mid(from, i - from));
        }
        constexpr qsizetype MaxOpenNameLists = 1000;   // names lists without their end cannot pile up
        if (m_namesListed.size() >= MaxOpenNameLists)
            m_namesListed.clear();
        m_namesListed.insert(channel.toLower());
        return raise([=, this] { Q_EMIT onBeginNickList(channel, nicks); });
    }
    case RPL_ENDOFNAMES:   // after a list: its end, for what counts the members; its text says nothing more
        if (m_namesListed.remove(message.params.value(1).toLower())) {
            const QStringList params = message.params.mid(1);
            return raise([=, this] { Q_EMIT onNumericReply(numeric, params); }, Held::Droppable);
        }
        break;
    case RPL_ENDOFMOTD:   // its line, as the lines before it, then the event
        return raise([=, this] { Q_EMIT onServerMessage(text); }, Held::Droppable) && raise([=, this] { Q_EMIT onEndMOTD(); });
    case RPL_WHOSPCRPL: {
        bool handled = false;
        const bool alive = handleWhoxReply(message, handled);
        if (!alive || handled)
            return alive;
        break;
    }
    case RPL_ENDOFWHO: {
        bool handled = false;
        const bool alive = handleEndOfWho(message, handled);
        if (!alive || handled)
            return alive;
        break;
    }
    case RPL_MONONLINE:
    case RPL_MONOFFLINE:
    case ERR_MONLISTFULL:
        return handleMonitorReply(message, numeric);
    case ERR_NOMOTD:   // an error reply that also ends the message of the day
        return raise([=, this] { Q_EMIT onError(numeric, text); }) && raise([=, this] { Q_EMIT onEndMOTD(); });
    default:
        if (isStructuredReply(numeric)) {
            const QStringList params = message.params.mid(1);
            return raise([=, this] { Q_EMIT onNumericReply(numeric, params); }, Held::Droppable);
        }
        if (numeric >= FirstErrorReply && numeric <= LastErrorReply)
            return raise([=, this] { Q_EMIT onError(numeric, text); });
        break;
    }
    return raise([=, this] { Q_EMIT onServerMessage(text); }, Held::Droppable);
}

bool IrcEngine::handleOther(const IrcMessage &message)
{
    QStringList words;
    if (!message.prefix.isEmpty())
        words.append(message.nick);
    words.append(message.command);
    words.append(message.params);
    const QString text = words.join(QLatin1Char(' '));
    if (!raise([=, this] { Q_EMIT onServerMessage(text); }, Held::Droppable))
        return false;
    // A refused history request ("FAIL CHATHISTORY code [subcommand target] :why"): its
    // history is an empty one, and an empty target when the reply names none.
    if (message.command.compare(QLatin1String("FAIL"), Qt::CaseInsensitive) == 0
        && message.params.value(0).compare(QLatin1String("CHATHISTORY"), Qt::CaseInsensitive) == 0) {
        static const QStringList subcommands = {QStringLiteral("LATEST"), QStringLiteral("BEFORE"),
                                                QStringLiteral("AFTER"), QStringLiteral("AROUND"),
                                                QStringLiteral("BETWEEN")};
        const QStringList context = message.params.mid(2, message.params.size() - 3);
        const QString target = context.size() >= 2 && subcommands.contains(context.at(0).toUpper()) ? context.at(1)
                                                                                                    : QString();
        return raise([=, this] { Q_EMIT onHistoryBatch(target, {}); });
    }
    return true;
}

// One event per sign run: "+o-v a b" gives ("+o", "a") and ("-v", "b"). A mode string with one
// sign keeps all its parameters as sent.
bool IrcEngine::raiseChannelModes(IrcModeEvent event, const QStringList &params)
{
    const QString modes = params.value(0);
    const QStringList arguments = params.mid(1);
    const qsizetype signs = modes.count(QLatin1Char('+')) + modes.count(QLatin1Char('-'));
    if (signs <= 1) {
        event.modes = modes;
        event.params = arguments.join(QLatin1Char(' '));
        return raise([=, this] { Q_EMIT onChanMode(event); });
    }
    struct Run {
        QString modes;
        QStringList arguments;
    };
    QList<Run> runs;
    qsizetype nextArgument = 0;
    QChar sign = QLatin1Char('+');
    for (const QChar c : modes) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            sign = c;
            runs.append({QString(c), {}});
            continue;
        }
        if (runs.isEmpty())
            runs.append({QString(sign), {}});
        runs.last().modes.append(c);
        if (takesModeArgument(c, sign) && nextArgument < arguments.size())
            runs.last().arguments.append(arguments.at(nextArgument++));
    }
    runs.last().arguments.append(arguments.mid(nextArgument));   // whatever is left over
    for (const Run &run : std::as_const(runs)) {
        if (run.modes.size() < 2)
            continue;   // a sign without letters
        event.modes = run.modes;
        event.params = run.arguments.join(QLatin1Char(' '));
        if (!raise([=, this] { Q_EMIT onChanMode(event); }))
            return false;
    }
    return true;
}

bool IrcEngine::isStructuredReply(int numeric)
{
    switch (numeric) {
    case RPL_AWAY: case RPL_UNAWAY: case RPL_NOWAWAY:
    case RPL_WHOISUSER: case RPL_WHOISSERVER: case RPL_WHOISOPERATOR: case RPL_WHOWASUSER:
    case RPL_WHOISIDLE: case RPL_ENDOFWHOIS: case RPL_WHOISCHANNELS: case RPL_WHOISACCOUNT:
    case RPL_WHOISACTUALLY: case RPL_ENDOFWHOWAS: case RPL_WHOISSECURE:
    case RPL_WHOISCERTFP: case RPL_WHOISREGNICK: case RPL_WHOISSPECIAL: case RPL_WHOISBOT:
    case RPL_WHOISHOST: case RPL_WHOISMODES:
    case RPL_LISTSTART: case RPL_LIST: case RPL_LISTEND:
    case RPL_TOPIC: case RPL_TOPICWHOTIME:
        return true;
    default:
        return false;
    }
}

bool IrcEngine::isIgnored(const IrcMessage &message) const
{
    if (m_ignoreMasks.isEmpty() || message.prefix.isEmpty())
        return false;
    QString full = message.prefix;
    if (!full.contains(QLatin1Char('!')))
        full = IrcMask::normalised(full);   // a server or a bare nick: matched as nick!*@*
    return std::any_of(m_ignoreMasks.cbegin(), m_ignoreMasks.cend(),
                       [&](const QString &mask) { return IrcMask::matches(mask, full); });
}

// Hosts of nicks, for ban masks: from every "nick!user@host" prefix and from whois replies.
void IrcEngine::learnUserHost(const IrcMessage &message, int numeric)
{
    if (numeric == RPL_WHOISUSER && message.params.size() >= 4) {
        if (!message.params.at(1).isEmpty())
            m_users.setHost(message.params.at(1), message.params.at(2), message.params.at(3));
    } else if (!numeric) {
        m_users.seen(message.prefix);
    }
}

QString IrcEngine::userHostOf(const QString &nick) const
{
    const IrcUserTable::User user = m_users.user(nick);
    return user.host.isEmpty() ? QString() : user.user + QLatin1Char('@') + user.host;
}

bool IrcEngine::takesModeArgument(QChar letter, QChar sign) const
{
    return m_prefixModes.contains(letter) || m_listModes.contains(letter) || m_keyModes.contains(letter)
           || (sign == QLatin1Char('+') && m_setOnlyModes.contains(letter));
}

void IrcEngine::readServerFeatures(const IrcMessage &message)
{
    for (qsizetype i = 1; i + 1 < message.params.size(); ++i) {
        const QString &feature = message.params.at(i);
        if (feature.startsWith(QLatin1String("PREFIX=("))) {
            // "PREFIX=(ov)@+": as many symbols as letters, or the feature is not usable.
            const qsizetype close = feature.indexOf(QLatin1Char(')'));
            const QString letters = close > 8 ? feature.mid(8, close - 8) : QString();
            const QString symbols = close > 8 ? feature.mid(close + 1) : QString();
            if (!letters.isEmpty() && letters.size() == symbols.size()) {
                m_prefixModes = letters;
                m_prefixSymbols = symbols;
            }
        } else if (feature.startsWith(QLatin1String("CHATHISTORY="))) {
            m_historyLimit = qMax(0, feature.mid(12).toInt());
        } else if (feature.startsWith(QLatin1String("NETWORK="))) {
            m_networkName = feature.mid(8).left(64);
        } else if (feature == QLatin1String("WHOX")) {
            m_whox = true;
        } else if (feature == QLatin1String("MONITOR") || feature.startsWith(QLatin1String("MONITOR="))) {
            m_monitorLimit = qMax(0, feature.mid(8).toInt());
        } else if (feature.startsWith(QLatin1String("CHANMODES="))) {
            const QStringList kinds = feature.mid(10).split(QLatin1Char(','));
            m_listModes = kinds.value(0);
            m_keyModes = kinds.value(1);
            m_setOnlyModes = kinds.value(2);
        }
    }
}
