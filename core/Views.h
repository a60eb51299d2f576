#pragma once

#include "text/MemberPrefixes.h"

#include "core/SettingDescriptors.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class MemberTooltips;
class NetworkSession;
class QObject;

// The client core reaches its windows only through these views; the window layer implements
// them with Qt Widgets, the core's tests with light fakes. Every view method is called on the
// GUI thread.

// Colour and font of one appended line, resolved by AppendLine from the palette and the settings.
struct LineStyle {
    QColor colour;
    QString fontName;
    int fontSize = 10;
    bool bold = false;
    // When the line was said (or, from the server, arrived), in milliseconds since the epoch
    // (UTC); 0: when it is appended.
    qint64 time = 0;
    // How the view shows all its lines, as the settings are when this line comes: formatting
    // codes left out instead of drawn, the time stamp format (empty: no time stamps) and the
    // most lines kept (0: every line).
    bool stripCodes = false;
    QString timestampFormat = DefaultTimeStampFormat();
    int scrollbackLines = 0;
    // A themed line's nick column (ThemedLine): its first `nickColumn` characters are shown
    // right-aligned in a column before the rest, in the colour of `columnNick` when set.
    int nickColumn = 0;
    QString columnNick;
};

// How much a line appended to a window asks for the user's attention, least first.
enum class Activity { None, Event, Message, Highlight };

// A rich-text output view (the console's RTB, a channel's chanrtb, a conversation's messgrtb).
class OutputView
{
public:
    virtual ~OutputView() = default;
    // Appends one line (it may itself hold line breaks and formatting codes) at the end, in the
    // given style, and scrolls it into sight unless the user scrolled up to read.
    virtual void appendStyledLine(const QString &text, const LineStyle &style) = 0;
};

// What every conversation window offers the core.
class WindowView
{
public:
    virtual ~WindowView() = default;
    // The window as scripts and the DCC component see it; it carries the property "hWnd".
    virtual QObject *windowObject() = 0;
    // Process-unique native handle; its decimal text keys DCC windows and DCC connections.
    virtual quint32 handle() const = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual QString tag() const = 0;
    virtual void setTag(const QString &tag) = 0;
    virtual OutputView *output() = 0;
    virtual void showWindow() = 0;
    // Shows the window without taking the keyboard focus or the active place from the window
    // the user is working in (a conversation someone else opened).
    virtual void showInBackground() = 0;
    virtual void hideWindow() = 0;
    // Empties the window's output view.
    virtual void clearOutput() = 0;
    // Unloads the window: runs its own close handling (a channel sends its PART line, a DCC
    // window closes its connection, every window leaves its registry) and destroys it later.
    virtual void closeWindow() = 0;
};

// A channel's nick list: rows keyed by the bare nick, shown as the nick with its prefix.
class NickListView
{
public:
    virtual ~NickListView() = default;
    // Keys are compared without regard to letter case (plain lower-casing).
    virtual bool has(const QString &nick) const = 0;
    virtual void insertFirst(const QString &key, const QString &text) = 0;
    virtual void remove(const QString &key) = 0;          // a missing key changes nothing
    virtual QString text(const QString &key) const = 0;   // empty when missing
    virtual void setText(const QString &key, const QString &text) = 0;  // a missing key changes nothing
    virtual QStringList keys() const = 0;
    // Greys the row of an away user (a missing key changes nothing).
    virtual void setAway(const QString &key, bool away) = 0;

    // The server's ranks (its PREFIX feature), by which rows sort and texts are read; until
    // told, "ov" / "@+". A list that does not sort ignores it.
    virtual void setPrefixOrder(const MemberPrefixes &ranks) { Q_UNUSED(ranks) }
    // The member's prefixes as `ranks` reads its text, highest first ("" when none or missing).
    virtual QString prefixes(const QString &key, const MemberPrefixes &ranks) const;
    // Gives (sign "+") or takes ("-") the status of one mode letter, keeping the member's other
    // prefixes: after "+ov x x" and "-o x" the row shows "+x". A letter that gives no status,
    // or a missing key, changes nothing.
    virtual void applyMemberMode(const QString &key, QChar sign, QChar letter, const MemberPrefixes &ranks);
    // The list's member tooltips, or null when it shows none. The default looks by a cast; a list
    // that is its own MemberTooltips returns itself, which every line of a member's then spares.
    virtual MemberTooltips *memberTooltips();
};

class ChannelView : public WindowView
{
public:
    virtual NickListView *nickList() = 0;
    // The topic bar: the topic as the server has it (formatting codes drawn), and whether the
    // user may change it there (MemberPrefixes::maySetTopic of the own prefixes and the modes).
    virtual void setTopic(const QString &topic) { Q_UNUSED(topic) }
    virtual void setTopicEditable(bool editable) { Q_UNUSED(editable) }
    // The channel's modes as the server reports them ("+ntk key"), shown above the nick list.
    virtual void setChannelModes(const QString &modes) { Q_UNUSED(modes) }
};

class MessageView : public WindowView {};
class ConsoleView : public WindowView {};

class DccChatView : public WindowView
{
public:
    virtual void lockInput() = 0;   // the chat ended: nothing more can be typed
};

class DccTransferView : public WindowView
{
public:
    // Byte counts of any size; the window scales them into its progress bar.
    virtual void setProgressRange(qint64 minimum, qint64 maximum) = 0;
    virtual qint64 progressValue() const = 0;
    virtual qint64 progressMaximum() const = 0;
    virtual void setProgressValue(qint64 value) = 0;
    virtual void setLabel(int number, const QString &text) = 0;   // Label1 .. Label3
    // The inactivity watchdog (Timer1): fires the window's own time-out handling.
    virtual void startWatchdog(int milliseconds) = 0;
    virtual void restartWatchdog() = 0;
    virtual void stopWatchdog() = 0;
    // The transfer ended without completing (a clear reason for the caption and the user).
    virtual void showFailure(const QString &reason) = 0;
    // The transfer is complete: the full bar and the done line, also for an empty file.
    virtual void showCompleted() = 0;
    // An offer waits for `nick` to accept it; it times out in `secondsLeft`.
    virtual void showWaiting(const QString &nick, int secondsLeft)
    {
        Q_UNUSED(nick)
        Q_UNUSED(secondsLeft)
    }
    // Where in the file this transfer began (a resume's position): its rates count only the
    // bytes moved from there.
    virtual void setStartPosition(qint64 position) { Q_UNUSED(position) }
};

// The channel list: the server's answer to LIST, one row per channel, sortable and filtered by
// the window itself; a double click joins.
class ChannelListView
{
public:
    virtual ~ChannelListView() = default;
    // A new answer begins: the rows go, the filter box shows `filter`, the window is shown.
    virtual void beginList(const QString &filter) = 0;
    virtual void addChannel(const QString &channel, int users, const QString &topic) = 0;
    virtual void endList() = 0;
};

// The Bot Setup window's list of connected bot users.
class BotUserListView
{
public:
    virtual ~BotUserListView() = default;
    virtual void addUser(const QString &key, const QString &text) = 0;
    virtual void removeUser(const QString &key) = 0;
    virtual void setLastCommand(const QString &key, const QString &text) = 0;
};

// A question about a DCC offer. It holds nothing up: the answer comes later, through a callback.
enum class OfferAnswer { Decline, Accept, Resume };
struct OfferQuestion
{
    QString text;
    QString title;
    // The buttons "Resume", "Save as new" and "No" instead of "Yes" and "No".
    bool canResume = false;
};

// Installed by the window layer: creates windows for the core and offers the few platform
// services the core needs. Created windows are loaded (history, layout, tag where the window
// sets it) but not yet shown or registered.
class WindowFactory
{
public:
    virtual ~WindowFactory() = default;
    virtual ConsoleView *console() = 0;
    // The server window of a further network (the first network's is the console); null: its
    // lines go to the console.
    virtual ConsoleView *createServerWindow(const QString &network)
    {
        Q_UNUSED(network)
        return nullptr;
    }
    // A window was opened and registered for `session` (null: no network's, as a DCC window
    // opened by the bot): the window list places it.
    virtual void windowOpened(WindowView *window, NetworkSession *session)
    {
        Q_UNUSED(window) Q_UNUSED(session)
    }
    // A network connected, lost its connection or was renamed: the window list shows it.
    virtual void sessionStateChanged(NetworkSession *session) { Q_UNUSED(session) }
    virtual ChannelView *createChannelWindow() = 0;
    virtual MessageView *createMessageWindow(const QString &nick) = 0;
    virtual DccChatView *createDccChatWindow() = 0;
    virtual DccTransferView *createDccTransferWindow() = 0;
    // Loads the hidden Bot Setup window and returns its native handle.
    virtual quint32 loadBotSetupWindow() = 0;
    virtual BotUserListView *botUserList() = 0;
    // The one channel list window, created when first asked for.
    virtual ChannelListView *channelList() = 0;
    // Loads the hidden IdentStatusWindow window and returns its native handle.
    virtual quint32 loadIdentWindow() = 0;
    // Shows the question without waiting for it (one box per offer) and calls `answered` once
    // when the user answers; closing the box declines.
    virtual void askAboutOffer(const OfferQuestion &question, std::function<void(OfferAnswer)> answered) = 0;
    // The modal question about a server certificate that could not be verified; details hold
    // subject, issuer, validity, fingerprint and the problem, one a line.
    enum class CertificateChoice { ConnectOnce, AlwaysTrust, Cancel };
    virtual CertificateChoice askAboutCertificate(const QString &host, const QString &details) = 0;
    // Plays a sound file asynchronously; a missing file or device is silent.
    virtual void playSound(const QString &path) = 0;
    // A line was appended to `view` (a window's output): the frame marks that window's tab and
    // may tell the user on the desktop.
    virtual void noteActivity(OutputView *view, Activity activity, const QString &line)
    {
        Q_UNUSED(view) Q_UNUSED(activity) Q_UNUSED(line)
    }
};

// A new process-unique native window handle (never 0).
quint32 NextWindowHandle();
