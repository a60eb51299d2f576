#pragma once

#include <QWidget>

class QLineEdit;

// The Add Server dialog: a host name ("Server", Text1) and a port ("Port", Text2). "Add"
// appends the server to servers.ini and reports it with serverAdded; both texts are trimmed
// but not checked. A file that cannot be written is reported in a message box and nothing is
// listed. The dialog only hides and keeps its texts for the next showing.
class AddServerDialog : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "AddHost_dlg")
public:
    // `serversIniPath`: the server list file appended to.
    explicit AddServerDialog(const QString &serversIniPath, QWidget *parent = nullptr);

Q_SIGNALS:
    // A server line was written; `host` is the trimmed host text (possibly empty).
    void serverAdded(const QString &host);

private:
    void add();

    QString m_serversIniPath;
    QLineEdit *m_host;
    QLineEdit *m_port;
};
