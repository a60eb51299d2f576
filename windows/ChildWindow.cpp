#include "windows/ChildWindow.h"

#include "core/ClientManager.h"
#include "windows/InputLine.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"
#include "windows/ViewSettings.h"
#include "windows/WindowsCommon.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace {
// The title bar icons of the first sub-window, kept as long as the application.
class SharedTitleIcons : public QObject
{
public:
    using QObject::QObject;
    QList<QIcon> icons;   // by the entry's place in the system menu
};

// Every sub-window builds its own system menu with its own copy of each icon's pixmaps (some
// 14 kB a window): the later windows take the first one's icons instead, which share them.
void ShareSystemMenuIcons(QMdiSubWindow *subWindow)
{
    static QPointer<SharedTitleIcons> shared;
    const QMenu *menu = subWindow->systemMenu();
    if (!menu || !QCoreApplication::instance())
        return;
    const QList<QAction *> actions = menu->actions();
    if (!shared) {
        shared = new SharedTitleIcons(QCoreApplication::instance());
        for (const QAction *action : actions)
            shared->icons.append(action->icon());
        return;
    }
    for (qsizetype i = 0; i < actions.size() && i < shared->icons.size(); ++i) {
        if (!actions[i]->icon().isNull() && !shared->icons[i].isNull())
            actions[i]->setIcon(shared->icons[i]);
    }
}
} // namespace

ChildWindow::ChildWindow(MainWindow *frame, const QString &objectName, const QString &designCaption, Minimize minimize)
    : m_frame(frame)
    , m_handle(NextWindowHandle())
    , m_minimize(minimize)
{
    setObjectName(objectName);
    setWindowTitle(designCaption);
}

MainWindow *ChildWindow::frame() const
{
    return m_frame;
}

ClientManager *ChildWindow::client() const
{
    return m_frame ? m_frame->client() : nullptr;
}

void ChildWindow::attachTo(QMdiSubWindow *subWindow)
{
    m_subWindow = subWindow;
    ShareSystemMenuIcons(subWindow);
    connect(subWindow, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates state) { windowStateChanged(state); });
}

void ChildWindow::showInFrame()
{
    if (m_subWindow)
        m_subWindow->show();
    show();
}

void ChildWindow::showInFrameBehind()
{
    QMdiArea *area = m_subWindow ? m_subWindow->mdiArea() : nullptr;
    const QPointer<QMdiSubWindow> active = area ? area->activeSubWindow() : nullptr;
    // The frame in the background still remembers where the keyboard goes when it comes back.
    const QPointer<QWidget> focused = QApplication::focusWidget() ? QApplication::focusWidget()
                                      : m_frame                   ? m_frame->focusWidget()
                                                                  : nullptr;
    // The area may make the window active while it appears: that is no visit by the user.
    if (m_frame)
        m_frame->setShowingBehind(true);
    if (m_subWindow)
        m_subWindow->setAttribute(Qt::WA_ShowWithoutActivating, true);
    showInFrame();
    if (m_subWindow)
        m_subWindow->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (area && active && active != m_subWindow)
        area->setActiveSubWindow(active);
    if (m_frame)
        m_frame->setShowingBehind(false);
    if (focused && (focused != QApplication::focusWidget() || (m_frame && m_frame->focusWidget() != focused)))
        focused->setFocus(Qt::OtherFocusReason);
    else if (!focused && active && active != m_subWindow)
        if (auto *shown = qobject_cast<ChildWindow *>(active->widget()))
            shown->focusInput();   // nothing had the keyboard yet: the window in front takes it
}

void ChildWindow::hideInFrame()
{
    if (m_subWindow)
        m_subWindow->hide();
    else
        hide();
}

void ChildWindow::focusInput()
{
    if (QWidget *input = inputWidget(); input && input->isEnabled())
        input->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void ChildWindow::closeInFrame()
{
    // The sub-window asks this window first (its closeEvent is the window's own close
    // handling), then goes away with it.
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

RichTextView *ChildWindow::conversationView() const
{
    return m_conversation;
}

void ChildWindow::setUpOutput(RichTextView *view)
{
    m_conversation = view;
    // The Setup dialog's Apply reaches the lines already shown.
    FollowSettings(view, [this, view] { ApplySettingsToView(view, client()); });
    watchFocus(view);
    view->installFindShortcut(this);
    connect(view, &RichTextView::channelActivated, this, [this, view](const QString &channel) {
        if (ClientManager *core = client())
            core->ProcessUserCommands(view, QStringLiteral("/join ") + channel, QString());
    });
}

void ChildWindow::watchFocus(QWidget *control)
{
    control->installEventFilter(this);
}

bool ChildWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Text typed while the conversation's text has the focus goes to the input line.
    if (event->type() == QEvent::KeyPress && watched != inputWidget()) {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *input = inputWidget();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (input && input->isEnabled() && plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            input->setFocus(Qt::OtherFocusReason);
            QCoreApplication::sendEvent(input, event);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn)
        controlFocused();
    return QWidget::eventFilter(watched, event);
}

void ChildWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool minimized = m_subWindow && m_subWindow->isMinimized();
    if (minimized || height() == 0)
        return;
    layoutControls(!m_laidOut);
    m_laidOut = true;
    if (m_subWindow)
        Common::LastWindowState = m_subWindow->isMaximized() ? Qt::WindowMaximized : Qt::WindowNoState;
}

void ChildWindow::windowStateChanged(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized) {
        if (m_minimize == Minimize::Hides) {
            Common::HiddenByMinimize = true;
            // The sub-window shows itself minimized after announcing the state: hide it after that.
            QMetaObject::invokeMethod(this, [this] {
                if (m_subWindow && m_subWindow->isMinimized())
                    hideInFrame();
            }, Qt::QueuedConnection);
        }
        return;
    }
    Common::LastWindowState = state.testFlag(Qt::WindowMaximized) ? Qt::WindowMaximized : Qt::WindowNoState;
}

void ChildWindow::setUpInput(InputLine *input, QWidget *output)
{
    FollowSettings(input, [this, input] { ApplySettingsToInput(input, client()); });
    input->setPageTarget(output);
    input->setCompletion(
        [this] {
            const ClientManager *core = client();
            return core ? core->completionCandidates(windowTag()) : CompletionCandidates{};
        },
        [this] {
            const ClientManager *core = client();
            return core ? core->NickCompletionSuffix : QStringLiteral(":");
        });
}
