#include "windows/FileDrops.h"

#include "core/DccSendQueue.h"
#include "windows/NickList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrops::FileDrops(QObject *owner, NickAt nickAt, std::function<ClientManager *()> client)
    : QObject(owner), m_nickAt(std::move(nickAt)), m_client(std::move(client))
{
}

void FileDrops::acceptOn(QWidget *window, std::function<QString()> nick, std::function<ClientManager *()> client)
{
    auto *drops = new FileDrops(window, [nick = std::move(nick)](const QPoint &) { return nick(); }, std::move(client));
    window->setAcceptDrops(true);
    window->installEventFilter(drops);
    // Controls that take drops of their own (the input line takes text) see files first.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->acceptDrops())
            control->installEventFilter(drops);
    }
}

void FileDrops::acceptOn(NickList *list, std::function<ClientManager *()> client)
{
    // Drag events reach the list's viewport, in its coordinates, which are the rows' too.
    auto *drops = new FileDrops(list, [list](const QPoint &pos) { return NickList::nickOf(list->itemAt(pos)); },
                                std::move(client));
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(drops);
}

QStringList FileDrops::localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    }
    return files;
}

bool FileDrops::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (localFiles(drag->mimeData()).isEmpty())
            break;
        // The drag is taken in (so that its moves come here) and may land only where it has a nick.
        if (m_nickAt(drag->position().toPoint()).isEmpty() && event->type() == QEvent::DragMove)
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        ClientManager *client = m_client();
        const QString nick = m_nickAt(drop->position().toPoint());
        if (!client || nick.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        SendQueueOf(*client)->enqueue(nick, files);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
