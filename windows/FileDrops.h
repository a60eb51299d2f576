#pragma once

#include <QObject>

#include <functional>

class ClientManager;
class NickList;
class QPoint;
class QWidget;

// Files dragged from the desktop onto a window (its output or its input line), or onto a nick in
// a channel's list, are offered by DCC to that nick, one after another. Other drags (text) go on
// as before.
class FileDrops : public QObject
{
    Q_OBJECT
public:
    // `nick` and `client` are asked at the drop: the window's partner now, and the client
    // (null at shutdown).
    static void acceptOn(QWidget *window, std::function<QString()> nick, std::function<ClientManager *()> client);
    // Drops on a member's row go to that member; elsewhere in the list they are refused.
    static void acceptOn(NickList *list, std::function<ClientManager *()> client);

    // The local files a drag carries (none: not a drag of files).
    static QStringList localFiles(const class QMimeData *mime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // `nickAt` names who a drop at a point of the widget it reaches is for ("": nobody).
    using NickAt = std::function<QString(const QPoint &)>;
    FileDrops(QObject *owner, NickAt nickAt, std::function<ClientManager *()> client);

    NickAt m_nickAt;
    std::function<ClientManager *()> m_client;
};
