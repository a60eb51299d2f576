#include "windows/FileDrops.h"

#include "core/DccSendQueue.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrops::FileDrops(QWidget *window, std::function<QString()> nick, std::function<ClientManager *()> client)
    : QObject(window), m_nick(std::move(nick)), m_client(std::move(client))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // Controls that take drops of their own (the input line takes text) see files first.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->acceptDrops())
            control->installEventFilter(this);
    }
}

void FileDrops::acceptOn(QWidget *window, std::function<QString()> nick, std::function<ClientManager *()> client)
{
    new FileDrops(window, std::move(nick), std::move(client));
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
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        drop->acceptProposedAction();
        ClientManager *client = m_client();
        const QString nick = m_nick();
        if (client && !nick.isEmpty())
            SendQueueOf(*client)->enqueue(nick, files);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
