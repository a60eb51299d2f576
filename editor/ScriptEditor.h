#pragma once

#include "editor/ScriptCheck.h"
#include "editor/ScriptFiles.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class CodeEditor;
class ScriptFindBar;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QTabBar;
class QTextDocument;

// The child window in which the user edits required.scp procedure by procedure (tab "Events")
// and the whole of user.scp (tab "User-Defined Code"). It never touches the running scripts:
// saved edits take effect at the next script reset.
//
// Each procedure body and the user code is a document of its own, shown in turn in m_editBox, so
// every text keeps its cursor and its edits. Undo and redo go back and forward through the edits
// of all of them in the order they were made, bringing each into view. The text area numbers its
// lines, marks the current one and colours the script; "Check" parses both texts as they would
// be saved and lists every syntax error; an error line can be shown and marked (showLine).
//
// The main window shows it in a sub-window and destroys it when it closes; opening it again reads
// both files anew. Closing asks "Would you like to save any changes?" when a text differs from
// the files as last read or saved. Every line number it shows is the one its margin shows: a
// procedure's lines are numbered in its body, and messages name the procedure.
class ScriptEditor : public QWidget
{
    Q_OBJECT
public:
    // Reads required.scp and user.scp from `programDirectory`.
    explicit ScriptEditor(const QString &programDirectory, QWidget *parent = nullptr);
    ~ScriptEditor() override;

    // Run right before and right after each of the editor's modal boxes; the main window holds
    // the client's component events back meanwhile (SocketRouter::HoldEvents/ReleaseEvents).
    void setModalHooks(std::function<void()> beforeBox, std::function<void()> afterBox);

    // Writes both files. A failed write is told in a message box; the edits stay in the window.
    bool SaveScripts();

    // The close question, asked only when something changed; with `mayCancel` it has a Cancel
    // button too. Yes saves. Returns whether the window may close now: true after No, a successful
    // save or with nothing changed, false after Cancel or when saving failed (the edits are kept).
    // Once it returned true, the next closing of the window does not ask again. The close box
    // asks with Cancel; the main window's shutdown, which goes on whatever the answer, without.
    bool AskToSaveChanges(bool mayCancel = false);
    bool hasChanges() const;

    // Shows line `line` (from 1) of "required.scp" or "user.scp" as the file is on disk, the
    // numbering of the script engine's errors, and marks it as an error line.
    void showLine(const QString &file, int line);

    // Parses both texts as they would be saved, runs nothing, and lists every syntax error below
    // the text (choosing one shows its line). Returns what it listed.
    QList<ScriptProblem> checkScripts();

    void undo();
    void redo();
    // Asks for a line number and goes there.
    void askForLine();
    // Adds a pane at the bottom of the window (the immediate window).
    void addPane(QWidget *pane);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus(class QMenuBar *menuBar);
    void loadFiles();
    QTextDocument *newDocument(const QString &text);
    void clearDocuments();
    void chooseProcedure(int listPosition);
    void switchTab(int index);
    void showDocument(QTextDocument *document);
    // Shows line `line` of the body at place `place` (1 ..), or of the user code for place 0.
    void showPlace(int place, int line);
    void showProblem(QListWidgetItem *item);
    // Shows the tab and procedure whose text `document` is.
    void bringIntoView(QTextDocument *document);
    ScriptBlocks blocksWithEdits() const;
    QString userCode() const;
    void markSaved();
    int askModal(const std::function<int()> &box);

    QString m_programDirectory;
    std::function<void()> m_beforeBox;
    std::function<void()> m_afterBox;
    QTabBar *m_tabs;
    QComboBox *m_procedureList;
    CodeEditor *m_editBox;
    ScriptFindBar *m_findBar;
    QListWidget *m_problems;

    ScriptBlocks m_blocks;      // headers and the kept outside lines of required.scp
    QList<QTextDocument *> m_bodies;   // the body of place k at k - 1
    QTextDocument *m_userCode = nullptr;
    QTextDocument *m_noProcedure = nullptr;   // the "Events" tab of a file without procedures
    int m_currentPlace = 0;          // the place shown on the "Events" tab
    bool m_showingUserCode = false;
    bool m_ready = false;           // choosing from m_procedureList does nothing while false
    bool m_mayClose = false;      // the close question was answered
    bool m_reloadOnShow = false;  // closed: the next show starts from the files again
    QString m_savedRequired;      // the texts as last read or written
    QString m_savedUser;
    // The documents of the edits that undo and redo would take back or make again, last on top.
    QList<QPointer<QTextDocument>> m_undoOrder;
    QList<QPointer<QTextDocument>> m_redoOrder;
    bool m_replaying = false;     // an undo or redo is changing a document
};
