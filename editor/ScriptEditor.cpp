#include "editor/ScriptEditor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString EditorTitle = QStringLiteral("Tarvex: Script Editor");
const QString EventsKey = QStringLiteral("events");
const QString CodeKey = QStringLiteral("code");

} // namespace

ScriptEditor::ScriptEditor(const QString &programDirectory, QWidget *parent)
    : QWidget(parent), m_programDirectory(programDirectory)
{
    setObjectName(QStringLiteral("ScriptEditor"));
    setWindowTitle(QStringLiteral("Script Editor"));

    auto *menuBar = new QMenuBar(this);
    QMenu *menu = menuBar->addMenu(QStringLiteral("Script Editor"));
    QAction *save = menu->addAction(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("scr_save"));
    connect(save, &QAction::triggered, this, &ScriptEditor::SaveScripts);
    menu->addAction(QStringLiteral("Close"))->setObjectName(QStringLiteral("scr_close"));

    Tab1 = new QTabBar(this);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab1->setTabData(Tab1->addTab(QStringLiteral("Events")), EventsKey);
    Tab1->setTabData(Tab1->addTab(QStringLiteral("User-Defined Code")), CodeKey);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);   // typing into the text field changes nothing
    Combo1->setToolTip(QStringLiteral("Select Function or Event to Edit"));

    EditBox = new QPlainTextEdit(this);
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->setTabChangesFocus(false);   // Tab types a tab character into the script
    EditBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    EditBox->setFont(font);
    EditBox->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(u' '));

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Tab1);
    layout->addWidget(Combo1);
    layout->addWidget(EditBox, 1);

    loadFiles();
    connect(Combo1, &QComboBox::activated, this, &ScriptEditor::chooseProcedure);
    connect(Tab1, &QTabBar::currentChanged, this, &ScriptEditor::switchTab);
}

void ScriptEditor::loadFiles()
{
    Ready = false;
    CurrentProc = 0;
    Combo1->show();
    EditBox->clear();
    Combo1->clear();
    ProcBodies = ParseRequiredScript(ReadScriptFile(QDir(m_programDirectory).filePath("required.scp")));
    Combo1->addItems(ProcBodies.headers());
    Combo1->setCurrentIndex(ProcBodies.headers().isEmpty() ? -1 : 0);
    Combo1->setEditText(ProcBodies.headers().value(0));
    CurrentProc = 1;
    EditBox->setPlainText(ToEditorLineEnds(ProcBodies.body(CurrentProc)));
    // Without any procedure there is nothing on the "Events" tab that could be saved.
    EditBox->setReadOnly(ProcBodies.headers().isEmpty());
    UserCode = ReadScriptFile(QDir(m_programDirectory).filePath("user.scp"));
    CurrentTab = EventsKey;
    Ready = true;
}

void ScriptEditor::storeEditBox()
{
    const QString text = ToFileLineEnds(EditBox->toPlainText());
    if (ShowingUserCode)
        UserCode = text;
    else
        ProcBodies.setBody(CurrentProc, text);
}

void ScriptEditor::chooseProcedure(int listPosition)
{
    if (!Ready || listPosition < 0)
        return;
    storeEditBox();
    CurrentProc = listPosition + 1;
    EditBox->setPlainText(ToEditorLineEnds(ProcBodies.body(CurrentProc)));
}

void ScriptEditor::switchTab(int index)
{
    const QString key = Tab1->tabData(index).toString();
    if (key == CodeKey && CurrentTab == EventsKey) {
        Combo1->hide();
        storeEditBox();
        EditBox->setPlainText(ToEditorLineEnds(UserCode));
        EditBox->setReadOnly(false);
        ShowingUserCode = true;
        CurrentTab = CodeKey;
    } else if (key == EventsKey && CurrentTab == CodeKey) {
        Combo1->show();
        storeEditBox();
        EditBox->setPlainText(ToEditorLineEnds(ProcBodies.body(CurrentProc)));
        EditBox->setReadOnly(ProcBodies.headers().isEmpty());
        ShowingUserCode = false;
        CurrentTab = EventsKey;
    }
}

bool ScriptEditor::SaveScripts()
{
    storeEditBox();
    const QDir directory(m_programDirectory);
    QStringList failures;
    QString reason;
    if (!WriteScriptFile(directory.filePath("required.scp"), ProcBodies.toText(), &reason))
        failures << QStringLiteral("required.scp: ") + reason;
    if (!WriteScriptFile(directory.filePath("user.scp"), UserScriptText(UserCode), &reason))
        failures << QStringLiteral("user.scp: ") + reason;
    if (failures.isEmpty())
        return true;
    askModal([&] {
        return QMessageBox::warning(this, EditorTitle,
                                    QStringLiteral("The scripts could not be saved in %1.\n%2\n"
                                                   "Your changes are still in the editor.")
                                        .arg(QDir::toNativeSeparators(m_programDirectory),
                                             failures.join(u'\n')));
    });
    return false;
}

bool ScriptEditor::AskToSaveChanges()
{
    const int answer = askModal([this] {
        return QMessageBox::question(this, EditorTitle,
                                     QStringLiteral("Would you like to save any changes?"),
                                     QMessageBox::Yes | QMessageBox::No);
    });
    m_mayClose = answer != QMessageBox::Yes || SaveScripts();
    return m_mayClose;
}

void ScriptEditor::closeEvent(QCloseEvent *event)
{
    if (!m_mayClose && !AskToSaveChanges()) {
        event->ignore();   // saving failed: keep the window and its edits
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
        Tab1->setCurrentIndex(0);
        ShowingUserCode = false;
        loadFiles();
    }
    QWidget::showEvent(event);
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
