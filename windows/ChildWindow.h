#pragma once

#include "core/Views.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

class ClientManager;
class MainWindow;
class RichTextView;

// What every child window of the main frame shares: its native handle (also the property
// "hWnd"), its tag, its place in the frame's client area (a QMdiSubWindow) and its focus and
// minimize handling. Sizes in the layout rules are twips of the client area (Twips.h).
// Scripts see the members every window has: Caption, hWnd and Tag, read only (windows leave
// their registries under them); each kind adds its controls.
class ChildWindow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle)
    Q_PROPERTY(quint32 hWnd READ nativeHandle CONSTANT)
    // The window's channel, nick or "Console" (its registry and tab key).
    Q_PROPERTY(QString Tag READ windowTag)
public:
    enum class Minimize { Hides, StaysMinimized };

    ChildWindow(MainWindow *frame, const QString &objectName, const QString &designCaption, Minimize minimize);

    quint32 nativeHandle() const { return m_handle; }
    QString windowTag() const { return m_tag; }
    void setWindowTag(const QString &tag) { m_tag = tag; }
    // The key of the window's entry in the window list and the tabs: unique across networks
    // (the tag, with the network added where another network has a window of that tag).
    QString listKey() const { return m_listKey.isEmpty() ? m_tag : m_listKey; }
    void setListKey(const QString &key) { m_listKey = key; }
    // The line the user types into (none for a window without one): it takes the keyboard
    // whenever the window is shown, and keys typed in the window's text go there.
    virtual QWidget *inputWidget() const { return nullptr; }
    void focusInput();
    // The window's conversation text (null for a window without one).
    RichTextView *conversationView() const;

    // The sub-window that frames this window in the main window's client area.
    QMdiSubWindow *subWindow() const { return m_subWindow; }
    void attachTo(QMdiSubWindow *subWindow);
    void showInFrame();
    // Shows the window, leaving the active window and the keyboard focus where they are.
    void showInFrameBehind();
    void hideInFrame();
    // Empties the window's output view (nothing for a window without one).
    virtual void clearOutputView() {}
    void closeInFrame();

    // The client manager; null once the main window has released it (shutdown).
    ClientManager *client() const;
    MainWindow *frame() const;

    // Called by the frame when this window becomes the active child window.
    virtual void activated() {}
    // The menu bar the frame shows while this window is active (empty: the frame's own). A
    // window may build it here, the first time it is asked.
    virtual QList<class QMenu *> menus() { return {}; }

protected:
    // One of the window's controls got the focus.
    virtual void controlFocused() {}
    // Lays the controls out in the current client size; `atLoad` for the first layout.
    virtual void layoutControls(bool atLoad) = 0;
    // Makes the focus events of `control` reach controlFocused().
    void watchFocus(QWidget *control);
    // The window's output view: Ctrl+F in the window searches it, a "#channel" link in it joins.
    void setUpOutput(RichTextView *view);
    // Tab completes from this window's conversation; PgUp and PgDn scroll `output`.
    void setUpInput(class InputLine *input, QWidget *output);

    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowStateChanged(Qt::WindowStates state);
    // Keeps the state for the next window that comes back from its tab (Common::LastWindowState).
    void recordWindowState(Qt::WindowStates state);

    QPointer<MainWindow> m_frame;
    QPointer<QMdiSubWindow> m_subWindow;
    quint32 m_handle;
    QString m_tag;
    QString m_listKey;
    QPointer<RichTextView> m_conversation;
    Minimize m_minimize;
    bool m_laidOut = false;
};

// The WindowView members every child window implements the same way (Self: the window class).
template <class Self, class View>
class ChildWindowView : public View
{
public:
    QObject *windowObject() override { return self(); }
    quint32 handle() const override { return self()->nativeHandle(); }
    QString caption() const override { return self()->windowTitle(); }
    void setCaption(const QString &caption) override { self()->setWindowTitle(caption); }
    QString tag() const override { return self()->windowTag(); }
    void setTag(const QString &tag) override { self()->setWindowTag(tag); }
    void showWindow() override { self()->showInFrame(); }
    void showInBackground() override { self()->showInFrameBehind(); }
    void hideWindow() override { self()->hideInFrame(); }
    void clearOutput() override { self()->clearOutputView(); }
    void closeWindow() override { self()->closeInFrame(); }

private:
    Self *self() { return static_cast<Self *>(this); }
    const Self *self() const { return static_cast<const Self *>(this); }
};
