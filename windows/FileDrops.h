#pragma once

#include <QObject>

#include <functional>

class ClientManager;
class QWidget;

// Files dragged from the desktop onto a window (its output or its input line) are offered by
// DCC to the nick the window names, one after another. Other drags (text) go on as before.
class FileDrops : public QObject
{
    Q_OBJECT
public:
    // `nick` and `client` are asked at the drop: the window's partner now, and the client
    // (null at shutdown).
    static void acceptOn(QWidget *window, std::function<QString()> nick, std::function<ClientManager *()> client);

    // The local files a drag carries (none: not a drag of files).
    static QStringList localFiles(const class QMimeData *mime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FileDrops(QWidget *window, std::function<QString()> nick, std::function<ClientManager *()> client);

    std::function<QString()> m_nick;
    std::function<ClientManager *()> m_client;
};
