#include "windows/TypingStatus.h"

#include "core/ClientManager.h"
#include "core/Ircv3Events.h"
#include "core/NetworkSession.h"
#include "windows/ChannelWindow.h"
#include "windows/InputLine.h"
#include "windows/MainWindow.h"
#include "windows/QueryWindow.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace {
ChildWindow *ConversationOf(QMdiSubWindow *subWindow)
{
    auto *window = subWindow ? qobject_cast<ChildWindow *>(subWindow->widget()) : nullptr;
    return qobject_cast<ChannelWindow *>(window) || qobject_cast<QueryWindow *>(window) ? window : nullptr;
}
} // namespace

TypingStatus::TypingStatus(MainWindow *frame) : QObject(frame), m_frame(frame), m_panel(new QLabel)
{
    // Beside the connection's panel, which takes the bar's free width (a temporary message
    // would get none).
    m_panel->setObjectName(QStringLiteral("typing_status"));
    m_panel->setTextFormat(Qt::PlainText);
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->hide();
    frame->statusBar()->insertPermanentWidget(1, m_panel);
    connect(frame->clientArea(), &QMdiArea::subWindowActivated, this, &TypingStatus::windowActivated);
    if (ClientManager *client = frame->client())
        connect(client->ircv3(), &Ircv3Events::typingChanged, this, &TypingStatus::typingChanged);
}

void TypingStatus::windowActivated(QMdiSubWindow *subWindow)
{
    m_front = ConversationOf(subWindow);
    if (m_front)
        watchInput(m_front);
    show();
}

void TypingStatus::typingChanged(NetworkSession *session, const QString &conversation)
{
    if (m_front && m_frame->sessionOfWindow(m_front) == session
        && m_front->windowTag().compare(conversation, Qt::CaseInsensitive) == 0)
        show();
}

void TypingStatus::show()
{
    NetworkSession *session = m_front ? m_frame->sessionOfWindow(m_front) : nullptr;
    const QString text = session ? session->ircv3.typing.text(m_front->windowTag()) : QString();
    if (text == m_shown)
        return;
    m_shown = text;
    m_panel->setText(QLatin1Char(' ') + text + QLatin1Char(' '));
    m_panel->setVisible(!text.isEmpty());
}

// The user only types in the window in front: its input is watched from its first visit on.
void TypingStatus::watchInput(ChildWindow *window)
{
    if (m_watched.contains(window))
        return;
    auto *input = window->findChild<InputLine *>();
    if (!input)
        return;
    m_watched.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] { m_watched.remove(window); });
    connect(input, &QLineEdit::textEdited, this, [this, window = QPointer<ChildWindow>(window)](const QString &text) {
        ClientManager *client = m_frame->client();
        if (client && window)
            client->ircv3()->inputChanged(m_frame->sessionOfWindow(window), window->windowTag(), text);
    });
}
