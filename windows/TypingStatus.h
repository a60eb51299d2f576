#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class ChildWindow;
class MainWindow;
class NetworkSession;
class QLabel;
class QMdiSubWindow;

// Typing notifications on the frame's side: a panel of the status bar ("typing_status", hidden
// while empty) tells who is typing in the channel or private window in front ("alice is
// typing…"), and what the user types in those windows goes to the client, which tells the others.
class TypingStatus : public QObject
{
    Q_OBJECT
public:
    explicit TypingStatus(MainWindow *frame);

    // The text shown now for the window in front ("" when nobody types there).
    QString shownText() const { return m_shown; }

private:
    void windowActivated(QMdiSubWindow *subWindow);
    void typingChanged(NetworkSession *session, const QString &conversation);
    void show();
    void watchInput(ChildWindow *window);

    MainWindow *m_frame;
    QPointer<ChildWindow> m_front;   // a channel or private window, else null
    QSet<ChildWindow *> m_watched;
    QLabel *m_panel;
    QString m_shown;
};
