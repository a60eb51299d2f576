#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ClientManager;
class QMdiArea;
class QLabel;
class QPushButton;
class QTableView;
class TransferList;

// The File Transfers window: every transfer since the client started (the client's
// TransferList), with Cancel, Resume, Open, Open folder and Clear finished for the selected
// row. The per-transfer windows stay as they are.
class FileTransfersWindow : public QWidget
{
    Q_OBJECT
public:
    FileTransfersWindow(TransferList *list, QWidget *parent = nullptr);

    // Shows the window in the frame's client area and activates it, making it the first time.
    // The main window's Window > File Transfers calls it.
    static FileTransfersWindow *showIn(QMdiArea *area, ClientManager &client);

    QTableView *table() const { return m_table; }
    QPushButton *button(const QString &objectName) const;
    // Why the last Open or Open folder did nothing ("" when it worked).
    QString note() const;
    // Test-only: replaces opening a file or folder with the desktop's application; the function
    // says whether one took it.
    static void setOpenerForTests(std::function<bool(const QString &path)> open);

private:
    int selectedRow() const;
    void updateButtons();
    void open(const QString &path);

    QPointer<TransferList> m_list;   // the client's: gone when the client is released at exit
    QTableView *m_table;
    QPushButton *m_cancel, *m_resume, *m_open, *m_openFolder, *m_clear;
    QLabel *m_note;
};
