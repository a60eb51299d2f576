#pragma once

#include "editor/ScriptFiles.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QTabBar;

// The child window in which the user edits required.scp procedure by procedure (tab "Events")
// and the whole of user.scp (tab "User-Defined Code"). It never touches the running scripts:
// saved edits take effect at the next script reset.
//
// The main window shows it in a sub-window and destroys it when it closes; opening it again reads
// both files anew. Closing asks "Would you like to save any changes?" every time.
class ScriptEditor : public QWidget
{
    Q_OBJECT
public:
    // Reads required.scp and user.scp from `programDirectory`.
    explicit ScriptEditor(const QString &programDirectory, QWidget *parent = nullptr);

    // Run right before and right after each of the editor's message boxes; the main window holds
    // the client's component events back meanwhile (SocketRouter::HoldEvents/ReleaseEvents).
    void setModalHooks(std::function<void()> beforeBox, std::function<void()> afterBox);

    // Writes both files. A failed write is told in a message box; the edits stay in the window.
    bool SaveScripts();

    // The close question. Yes saves. Returns whether the window may close now: true after No or
    // a successful save, false when saving failed (the edits are kept). Once it returned true,
    // the next closing of the window does not ask again. The main window calls it at shutdown.
    bool AskToSaveChanges();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadFiles();
    void chooseProcedure(int listPosition);
    void switchTab(int index);
    void storeEditBox();
    int askModal(const std::function<int()> &box);

    QString m_programDirectory;
    std::function<void()> m_beforeBox;
    std::function<void()> m_afterBox;
    QTabBar *Tab1;
    QComboBox *Combo1;
    QPlainTextEdit *EditBox;

    ScriptBlocks ProcBodies;      // headers, bodies and the kept outside lines of required.scp
    int CurrentProc = 0;          // the place shown on the "Events" tab
    QString UserCode;
    bool ShowingUserCode = false;
    QString CurrentTab;           // "events" or "code": whose text EditBox holds
    bool Ready = false;           // choosing from Combo1 does nothing while false
    bool m_mayClose = false;      // the close question was answered
    bool m_reloadOnShow = false;  // closed: the next show starts from the files again
};
