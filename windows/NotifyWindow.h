#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

class QListWidget;

// The small tool window listing which nicks of the notify list are online (NotifyList). It is
// created on first use; its first showing makes it one inch square; its close box releases the
// toolbar's "notify" button and discards it.
class NotifyWindow : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "NotifyFrm")
public:
    explicit NotifyWindow(QWidget *parent = nullptr);

    void attachTo(QMdiSubWindow *subWindow) { m_subWindow = subWindow; }
    QMdiSubWindow *subWindow() const { return m_subWindow; }

    void ShowNotify();
    void hideNotify();
    void closeWindow();
    // Empties the list, then appends each non-empty nick of the blank-separated text once.
    void refill(const QString &szNicks);
    QListWidget *NotifyList() const { return m_list; }
    QStringList nicks() const;

    bool FirstShow = true;

Q_SIGNALS:
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QListWidget *m_list;
    QPointer<QMdiSubWindow> m_subWindow;
};
