#include "editor/ScriptEditor.h"

#include "core/ClientManager.h"
#include "editor/CodeEditor.h"
#include "editor/ScriptFindBar.h"
#include "editor/ScriptHighlighter.h"
#include "windows/WindowsCommon.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QShowEvent>
#include <QTabBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <type_traits>

namespace {

const QString EditorTitle = QStringLiteral("Tarvex: Script Editor");
const QString EventsKey = QStringLiteral("events");
const QString CodeKey = QStringLiteral("code");
const QString RequiredFile = QStringLiteral("required.scp");
const QString UserFile = QStringLiteral("user.scp");

enum ProblemData { ProblemPlace = Qt::UserRole, ProblemLine };

const ScriptNames &Names()
{
    static const ScriptNames names = ScriptNamesOf(ClientManager::staticMetaObject);
    return names;
}

} // namespace

ScriptEditor::ScriptEditor(const QString &programDirectory, QWidget *parent)
    : QWidget(parent), m_programDirectory(programDirectory)
{
    setObjectName(QStringLiteral("ScriptEditor"));
    setWindowTitle(QStringLiteral("Script Editor"));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("Tab1"));
    m_tabs->setTabData(m_tabs->addTab(QStringLiteral("Events")), EventsKey);
    m_tabs->setTabData(m_tabs->addTab(QStringLiteral("User-Defined Code")), CodeKey);

    m_procedureList = new QComboBox(this);
    m_procedureList->setObjectName(QStringLiteral("Combo1"));
    m_procedureList->setEditable(true);
    m_procedureList->setInsertPolicy(QComboBox::NoInsert);   // typing into the text field changes nothing
    m_procedureList->setToolTip(QStringLiteral("Select Function or Event to Edit"));

    m_editBox = new CodeEditor(this);
    m_editBox->setObjectName(QStringLiteral("EditBox"));
    m_editBox->setTabChangesFocus(false);   // Tab types a tab character into the script
    m_editBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    m_editBox->setFont(font);
    m_editBox->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(u' '));
    connect(m_editBox, &CodeEditor::undoRequested, this, &ScriptEditor::undo);
    connect(m_editBox, &CodeEditor::redoRequested, this, &ScriptEditor::redo);

    m_findBar = new ScriptFindBar(m_editBox, this);
    m_problems = new QListWidget(this);
    m_problems->setObjectName(QStringLiteral("CheckList"));
    m_problems->setMaximumHeight(110);
    m_problems->hide();
    connect(m_problems, &QListWidget::itemActivated, this, &ScriptEditor::showProblem);

    auto *menuBar = new QMenuBar(this);
    buildMenus(menuBar);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_procedureList);
    layout->addWidget(m_editBox, 1);
    layout->addWidget(m_findBar);
    layout->addWidget(m_problems);

    m_noProcedure = newDocument(QString());
    loadFiles();
    connect(m_procedureList, &QComboBox::activated, this, &ScriptEditor::chooseProcedure);
    connect(m_tabs, &QTabBar::currentChanged, this, &ScriptEditor::switchTab);
}

ScriptEditor::~ScriptEditor() = default;

void ScriptEditor::buildMenus(QMenuBar *menuBar)
{
    // Shortcuts count while the focus is anywhere in this window, not in the rest of the frame.
    const auto add = [this](QMenu *menu, const QString &caption, const char *name, const QKeySequence &keys,
                            auto slot) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu *file = menuBar->addMenu(QStringLiteral("Script Editor"));
    add(file, QStringLiteral("Save"), "scr_save", QKeySequence::Save, [this] { SaveScripts(); });
    add(file, QStringLiteral("Check"), "scr_check", QKeySequence(Qt::Key_F7), [this] { checkScripts(); });
    // Closes the window the editor sits in (the frame's sub-window), which asks about changes.
    add(file, QStringLiteral("Close"), "scr_close", QKeySequence(), [this] {
        if (auto *subWindow = qobject_cast<QMdiSubWindow *>(parentWidget()))
            subWindow->close();
        else
            close();
    });
    QMenu *edit = menuBar->addMenu(QStringLiteral("Edit"));
    add(edit, QStringLiteral("Undo"), "scr_undo", QKeySequence::Undo, [this] { undo(); });
    add(edit, QStringLiteral("Redo"), "scr_redo", QKeySequence::Redo, [this] { redo(); });
    edit->addSeparator();
    add(edit, QStringLiteral("Find..."), "scr_find", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_findBar->open(false); });
    add(edit, QStringLiteral("Replace..."), "scr_replace", QKeySequence(Qt::CTRL | Qt::Key_H),
        [this] { m_findBar->open(true); });
    add(edit, QStringLiteral("Go to Line..."), "scr_goto", QKeySequence(Qt::CTRL | Qt::Key_G), [this] { askForLine(); });
}

QTextDocument *ScriptEditor::newDocument(const QString &text)
{
    auto *document = new QTextDocument(this);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(m_editBox->font());
    document->setPlainText(ToEditorLineEnds(text));
    document->setModified(false);
    (new ScriptHighlighter(document, Names()))->rehighlight();   // coloured now, not at a later turn
    // Every edit joins the one history of the window, whichever text it went to.
    connect(document, &QTextDocument::undoCommandAdded, this, [this, document] { m_undoOrder.append(document); });
    // A new edit anywhere, even one the document merges into its last step, ends what redo could
    // bring back.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!m_replaying)
            m_redoOrder.clear();
    });
    return document;
}

void ScriptEditor::clearDocuments()
{
    showDocument(m_noProcedure);   // the text area never shows a deleted document
    qDeleteAll(m_bodies);
    m_bodies.clear();
    delete m_userCode;
    m_userCode = nullptr;
    m_undoOrder.clear();
    m_redoOrder.clear();
}

void ScriptEditor::loadFiles()
{
    m_ready = false;
    m_currentPlace = 0;
    clearDocuments();
    m_procedureList->show();
    m_procedureList->clear();
    m_blocks = ParseRequiredScript(ReadScriptFile(QDir(m_programDirectory).filePath(RequiredFile)));
    m_procedureList->addItems(m_blocks.headers());
    m_procedureList->setCurrentIndex(m_blocks.headers().isEmpty() ? -1 : 0);
    m_procedureList->setEditText(m_blocks.headers().value(0));
    for (int place = 1; place <= m_blocks.headers().size(); ++place)
        m_bodies.append(newDocument(m_blocks.body(place)));
    m_userCode = newDocument(ReadScriptFile(QDir(m_programDirectory).filePath(UserFile)));
    m_currentPlace = 1;
    m_showingUserCode = false;
    showDocument(m_bodies.value(0, m_noProcedure));
    markSaved();
    m_ready = true;
}

ScriptBlocks ScriptEditor::blocksWithEdits() const
{
    ScriptBlocks blocks = m_blocks;
    for (int place = 1; place <= m_bodies.size(); ++place)
        blocks.setBody(place, ToFileLineEnds(m_bodies.at(place - 1)->toPlainText()));
    return blocks;
}

QString ScriptEditor::userCode() const
{
    return ToFileLineEnds(m_userCode->toPlainText());
}

void ScriptEditor::markSaved()
{
    m_savedRequired = blocksWithEdits().toText();
    m_savedUser = userCode();
}

bool ScriptEditor::hasChanges() const
{
    return blocksWithEdits().toText() != m_savedRequired || userCode() != m_savedUser;
}

void ScriptEditor::showDocument(QTextDocument *document)
{
    m_editBox->showDocument(document);
    // Without any procedure there is nothing on the "Events" tab that could be saved.
    m_editBox->setReadOnly(document == m_noProcedure);
}

void ScriptEditor::chooseProcedure(int listPosition)
{
    if (!m_ready || listPosition < 0 || listPosition >= m_bodies.size())
        return;
    m_currentPlace = listPosition + 1;
    showDocument(m_bodies.at(listPosition));
}

void ScriptEditor::switchTab(int index)
{
    const bool toCode = m_tabs->tabData(index).toString() == CodeKey;
    if (toCode == m_showingUserCode)
        return;
    m_showingUserCode = toCode;
    m_procedureList->setVisible(!toCode);
    showDocument(toCode ? m_userCode : m_bodies.value(m_currentPlace - 1, m_noProcedure));
}

void ScriptEditor::showPlace(int place, int line)
{
    if (place == 0) {
        m_tabs->setCurrentIndex(1);
    } else if (place <= m_bodies.size()) {
        m_tabs->setCurrentIndex(0);
        m_procedureList->setCurrentIndex(place - 1);
        chooseProcedure(place - 1);
    } else {
        return;
    }
    if (line > 0)
        m_editBox->markErrorLine(line);
    m_editBox->setFocus();
}

void ScriptEditor::showLine(const QString &file, int line)
{
    if (file.compare(UserFile, Qt::CaseInsensitive) == 0) {
        showPlace(0, line);
        return;
    }
    // The engine numbers the lines of the file on disk; the editor shows bodies only.
    const ScriptBlocks onDisk = ParseRequiredScript(ReadScriptFile(QDir(m_programDirectory).filePath(RequiredFile)));
    const ScriptBlocks::LinePlace place = onDisk.placeOfLine(line);
    if (place.place > 0)
        showPlace(place.place, place.line);
}

QList<ScriptProblem> ScriptEditor::checkScripts()
{
    const QString required = blocksWithEdits().toText();
    const ScriptBlocks checked = ParseRequiredScript(required);
    QList<ScriptProblem> problems = SyntaxProblems(required, RequiredFile) + SyntaxProblems(userCode(), UserFile);
    m_problems->clear();
    for (const ScriptProblem &problem : std::as_const(problems)) {
        auto *item = new QListWidgetItem(
            ScriptLineName(problem.file, problem.line, checked) + QStringLiteral(": ") + problem.description, m_problems);
        if (problem.file == UserFile) {
            item->setData(ProblemPlace, 0);
            item->setData(ProblemLine, problem.line);
        } else {
            const ScriptBlocks::LinePlace place = checked.placeOfLine(problem.line);
            item->setData(ProblemPlace, place.place > 0 ? place.place : -1);
            item->setData(ProblemLine, place.line);
        }
    }
    if (problems.isEmpty())
        m_problems->addItem(QStringLiteral("No syntax errors in required.scp and user.scp."));
    m_problems->show();
    return problems;
}

void ScriptEditor::showProblem(QListWidgetItem *item)
{
    const QVariant place = item->data(ProblemPlace);
    if (place.isValid() && place.toInt() >= 0)
        showPlace(place.toInt(), item->data(ProblemLine).toInt());
}

void ScriptEditor::bringIntoView(QTextDocument *document)
{
    if (document == m_userCode)
        showPlace(0, 0);
    else if (const qsizetype index = m_bodies.indexOf(document); index >= 0)
        showPlace(int(index) + 1, 0);
}

void ScriptEditor::undo()
{
    while (!m_undoOrder.isEmpty()) {
        QPointer<QTextDocument> document = m_undoOrder.takeLast();
        if (!document || !document->isUndoAvailable())
            continue;   // undone in the text's own context menu meanwhile
        bringIntoView(document);
        m_replaying = true;
        document->undo();
        m_replaying = false;
        m_redoOrder.append(document);
        return;
    }
}

void ScriptEditor::redo()
{
    while (!m_redoOrder.isEmpty()) {
        QPointer<QTextDocument> document = m_redoOrder.takeLast();
        if (!document || !document->isRedoAvailable())
            continue;
        bringIntoView(document);
        m_replaying = true;
        document->redo();
        m_replaying = false;
        m_undoOrder.append(document);
        return;
    }
}

void ScriptEditor::askForLine()
{
    // The lines of the text shown, numbered as its margin numbers them.
    const int last = m_editBox->document()->blockCount();
    const QString text = m_showingUserCode ? UserFile
                         : m_currentPlace > 0 ? ProcedureName(m_blocks.headers().value(m_currentPlace - 1))
                                           : QString();
    const QString prompt = text.isEmpty() ? QStringLiteral("Go to line (1 - %1):").arg(last)
                                          : QStringLiteral("Go to line of %1 (1 - %2):").arg(text).arg(last);
    bool ok = false;
    const int line = askModal([&] {
        return QInputDialog::getInt(this, EditorTitle, prompt, m_editBox->currentLine(), 1, last, 1, &ok);
    });
    if (ok)
        m_editBox->goToLine(line);
    m_editBox->setFocus();
}

bool ScriptEditor::SaveScripts()
{
    const QDir directory(m_programDirectory);
    const QString required = blocksWithEdits().toText();
    const QString user = userCode();
    QStringList failures;
    QString reason;
    if (!WriteScriptFile(directory.filePath(RequiredFile), required, &reason))
        failures << RequiredFile + QStringLiteral(": ") + reason;
    if (!WriteScriptFile(directory.filePath(UserFile), UserScriptText(user), &reason))
        failures << UserFile + QStringLiteral(": ") + reason;
    if (failures.isEmpty()) {
        markSaved();
        return true;
    }
    askModal([&] {
        return QMessageBox::warning(this, EditorTitle,
                                    QStringLiteral("The scripts could not be saved in %1.\n%2\n"
                                                   "Your changes are still in the editor.")
                                        .arg(QDir::toNativeSeparators(m_programDirectory),
                                             failures.join(u'\n')));
    });
    return false;
}

bool ScriptEditor::AskToSaveChanges(bool mayCancel)
{
    if (!hasChanges()) {
        m_mayClose = true;
        return true;
    }
    const int answer = askModal([this, mayCancel] {
        return QMessageBox::question(this, EditorTitle,
                                     QStringLiteral("Would you like to save any changes?"),
                                     mayCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                               : QMessageBox::Yes | QMessageBox::No);
    });
    if (answer == QMessageBox::Cancel)
        return false;
    m_mayClose = answer != QMessageBox::Yes || SaveScripts();
    return m_mayClose;
}

void ScriptEditor::closeEvent(QCloseEvent *event)
{
    if (!m_mayClose && !AskToSaveChanges(true)) {
        event->ignore();   // cancelled, or saving failed: keep the window and its edits
        return;
    }
    event->accept();
    // Whatever was not saved is gone; shown again, the window reads both files anew.
    m_mayClose = false;
    m_reloadOnShow = true;
}

void ScriptEditor::showEvent(QShowEvent *event)
{
    if (m_reloadOnShow) {
        m_reloadOnShow = false;
        m_ready = false;
        m_tabs->setCurrentIndex(0);
        m_problems->clear();
        m_problems->hide();
        m_findBar->hide();
        loadFiles();
    }
    QWidget::showEvent(event);
}

void ScriptEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize records the window's state for the next child window, unless minimized.
    const QWidget *frame = parentWidget() ? parentWidget() : this;
    const Qt::WindowStates state = frame->windowState();
    if (!state.testFlag(Qt::WindowMinimized))
        Common::LastWindowState = state.testFlag(Qt::WindowMaximized) ? Qt::WindowMaximized : Qt::WindowNoState;
}

void ScriptEditor::setModalHooks(std::function<void()> beforeBox, std::function<void()> afterBox)
{
    m_beforeBox = std::move(beforeBox);
    m_afterBox = std::move(afterBox);
}

int ScriptEditor::askModal(const std::function<int()> &box)
{
    // Component events wait while the box is open, so that no handler runs inside it.
    if (m_beforeBox)
        m_beforeBox();
    const int answer = box();
    if (m_afterBox)
        m_afterBox();
    return answer;
}

void ScriptEditor::addPane(QWidget *pane)
{
    pane->setParent(this);
    layout()->addWidget(pane);
}
