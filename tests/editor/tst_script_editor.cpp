// The script editor window on real files in a temporary program directory.
#include "editor/CodeEditor.h"
#include "editor/ScriptEditor.h"
#include "windows/WindowsCommon.h"
#include "BoxAnswers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString crlf(const char *text)
{
    return QString::fromUtf8(text).replace(u'\n', QStringLiteral("\r\n"));
}

// Types `text` at the cursor of the edit box, as the user would.
void typeInto(QPlainTextEdit *box, const QString &text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

// Shows the editor as the active window, so that its shortcuts count.
bool showActive(QWidget &editor)
{
    editor.show();
    QApplication::setActiveWindow(&editor);
    return QTest::qWaitForWindowActive(&editor);
}

const char *const TwoProcedures = "Sub onChannelJoinEvent(szChannel, szNick)\n\n"
                                  "Send \"join\"\n\nEnd Sub\n\n"
                                  "Sub onChannelPartEvent(szChannel, szNick)\n\n"
                                  "Send \"part\"\n\nEnd Sub\n\n";

} // namespace

class TestScriptEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadShowsTheFirstProcedure();
    void choosingKeepsEditsUntilSaved();
    void tabsSwapEventsAndUserCode();
    void everySaveAddsOneLineEndToUserScript();
    void missingFilesGiveAnEmptyEditor();
    void failedWriteIsToldAndKeepsEdits();
    void closeQuestion_data();
    void closeQuestion();
    void cancelInTheCloseQuestionKeepsTheWindow();
    void closeMenuItemClosesTheFramesWindow();
    void shutdownAsksOnce();
    void tabKeyTypesATab();
    void saveQuestionOnlyWhenSomethingChanged_data();
    void saveQuestionOnlyWhenSomethingChanged();
    void showLineOpensTheProcedureOrUserCode_data();
    void showLineOpensTheProcedureOrUserCode();
    void undoAndRedoGoAcrossTabsAndProcedures();
    void findAndReplaceWithTheKeys();
    void goToLineWithTheKeys();
    void checkListsEverySyntaxErrorAndRunsNothing();
    void checkOfCleanScripts();
    void resizeRecordsTheWindowState();

private:
    void writeFile(const QString &name, const QString &text);
    QString readFile(const QString &name) const;
    static QComboBox *combo(ScriptEditor &editor) { return editor.findChild<QComboBox *>("Combo1"); }
    static QPlainTextEdit *editBox(ScriptEditor &editor)
    {
        return editor.findChild<QPlainTextEdit *>("EditBox");
    }
    static QTabBar *tabs(ScriptEditor &editor) { return editor.findChild<QTabBar *>("Tab1"); }
    static void choose(ScriptEditor &editor, int position)
    {
        combo(editor)->setCurrentIndex(position);
        Q_EMIT combo(editor)->activated(position);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScriptEditor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScriptEditor::writeFile(const QString &name, const QString &text)
{
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

QString TestScriptEditor::readFile(const QString &name) const
{
    QFile file(m_dir->filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void TestScriptEditor::loadShowsTheFirstProcedure()
{
    writeFile("required.scp", crlf(TwoProcedures));
    writeFile("user.scp", crlf("Dim counter\n"));
    ScriptEditor editor(m_dir->path());
    QCOMPARE(editor.windowTitle(), QStringLiteral("Script Editor"));
    QCOMPARE(combo(editor)->count(), 2);
    QCOMPARE(combo(editor)->itemText(1), QStringLiteral("Sub onChannelPartEvent(szChannel, szNick)"));
    QCOMPARE(combo(editor)->currentText(), QStringLiteral("Sub onChannelJoinEvent(szChannel, szNick)"));
    QCOMPARE(combo(editor)->toolTip(), QStringLiteral("Select Function or Event to Edit"));
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"join\"\n"));
    QCOMPARE(tabs(editor)->tabText(0), QStringLiteral("Events"));
    QCOMPARE(tabs(editor)->tabText(1), QStringLiteral("User-Defined Code"));
    QCOMPARE(tabs(editor)->currentIndex(), 0);
}

void TestScriptEditor::choosingKeepsEditsUntilSaved()
{
    writeFile("required.scp", crlf(TwoProcedures));
    ScriptEditor editor(m_dir->path());
    editBox(editor)->setPlainText("Send \"hello\"\nSend \"again\"");
    choose(editor, 1);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"part\"\n"));
    QCOMPARE(readFile("required.scp"), crlf(TwoProcedures));   // nothing written yet
    choose(editor, 0);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"hello\"\nSend \"again\""));

    // Saving stores the procedure shown first.
    editBox(editor)->setPlainText("Send \"edited\"\n");
    QVERIFY(editor.SaveScripts());
    QCOMPARE(readFile("required.scp"),
             crlf("Sub onChannelJoinEvent(szChannel, szNick)\n\nSend \"edited\"\n\nEnd Sub\n\n"
                  "Sub onChannelPartEvent(szChannel, szNick)\n\nSend \"part\"\n\nEnd Sub\n\n"));
}

void TestScriptEditor::tabsSwapEventsAndUserCode()
{
    writeFile("required.scp", crlf(TwoProcedures));
    writeFile("user.scp", crlf("Function Twice(n)\n  Twice = n * 2\nEnd Function"));
    ScriptEditor editor(m_dir->path());
    editor.show();
    editBox(editor)->setPlainText("Send \"kept\"\n");

    tabs(editor)->setCurrentIndex(1);
    QVERIFY(combo(editor)->isHidden());
    QCOMPARE(editBox(editor)->toPlainText(),
             QStringLiteral("Function Twice(n)\n  Twice = n * 2\nEnd Function"));
    editBox(editor)->setPlainText("Dim total");

    tabs(editor)->setCurrentIndex(0);
    QVERIFY(!combo(editor)->isHidden());
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"kept\"\n"));

    tabs(editor)->setCurrentIndex(1);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Dim total"));
    QVERIFY(editor.SaveScripts());   // saved from the "User-Defined Code" tab
    QCOMPARE(readFile("user.scp"), crlf("Dim total\n"));
    QVERIFY(readFile("required.scp").contains(crlf("Sub onChannelJoinEvent(szChannel, szNick)\n\n"
                                                   "Send \"kept\"\n\nEnd Sub\n")));
}

void TestScriptEditor::everySaveAddsOneLineEndToUserScript()
{
    writeFile("user.scp", crlf("x = 1\n"));
    {
        ScriptEditor editor(m_dir->path());
        QVERIFY(editor.SaveScripts());
        QCOMPARE(readFile("user.scp"), crlf("x = 1\n\n"));
        QVERIFY(editor.SaveScripts());   // the text held is written again as it is
        QCOMPARE(readFile("user.scp"), crlf("x = 1\n\n"));
    }
    ScriptEditor reopened(m_dir->path());
    tabs(reopened)->setCurrentIndex(1);   // shown and stored back from the edit box: the same
    QVERIFY(reopened.SaveScripts());
    QCOMPARE(readFile("user.scp"), crlf("x = 1\n\n\n"));
}

void TestScriptEditor::missingFilesGiveAnEmptyEditor()
{
    ScriptEditor editor(m_dir->path());
    QCOMPARE(combo(editor)->count(), 0);
    QCOMPARE(combo(editor)->currentText(), QString());
    QCOMPARE(editBox(editor)->toPlainText(), QString());
    QVERIFY(editBox(editor)->isReadOnly());   // nothing typed here could be saved
    tabs(editor)->setCurrentIndex(1);
    QVERIFY(!editBox(editor)->isReadOnly());
    QCOMPARE(editBox(editor)->toPlainText(), QString());
    QVERIFY(editor.SaveScripts());
    QCOMPARE(readFile("required.scp"), QString());
    QCOMPARE(readFile("user.scp"), QStringLiteral("\r\n"));
}

void TestScriptEditor::failedWriteIsToldAndKeepsEdits()
{
    writeFile("required.scp", crlf(TwoProcedures));
    QVERIFY(QDir(m_dir->path()).mkdir("user.scp"));   // a folder where the file should go
    auto editor = std::make_unique<ScriptEditor>(m_dir->path());
    editor->show();
    editBox(*editor)->setPlainText("Send \"unsaved\"\n");

    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::Ok);
    QVERIFY(!editor->SaveScripts());
    QCOMPARE(seen->count, 1);
    QCOMPARE(seen->title, QStringLiteral("Tarvex: Script Editor"));
    QCOMPARE(seen->icon, QMessageBox::Warning);
    QVERIFY(seen->text.contains("user.scp"));
    QCOMPARE(editBox(*editor)->toPlainText(), QStringLiteral("Send \"unsaved\"\n"));
    seen.reset();

    // Yes to the close question with the write failing again: the window stays with its edits.
    seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::Yes);
    QVERIFY(!editor->close());
    QCOMPARE(seen->count, 2);   // the question, then the failure
    QVERIFY(editor->isVisible());
    QCOMPARE(editBox(*editor)->toPlainText(), QStringLiteral("Send \"unsaved\"\n"));
}

void TestScriptEditor::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves") << int(QMessageBox::Yes) << true;
    QTest::newRow("no discards") << int(QMessageBox::No) << false;
}

void TestScriptEditor::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    writeFile("required.scp", crlf(TwoProcedures));
    writeFile("user.scp", crlf("Dim a\n"));
    ScriptEditor editor(m_dir->path());
    int before = 0;
    int after = 0;
    editor.setModalHooks([&] { ++before; }, [&] { ++after; });
    editor.show();
    editBox(editor)->setPlainText("Send \"changed\"\n");

    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::StandardButton(answer));
    QVERIFY(editor.close());
    QCOMPARE(seen->count, 1);
    QCOMPARE(seen->title, QStringLiteral("Tarvex: Script Editor"));
    QCOMPARE(seen->text, QStringLiteral("Would you like to save any changes?"));
    QCOMPARE(before, 1);
    QCOMPARE(after, 1);
    QCOMPARE(readFile("required.scp").contains("changed"), saved);
    QCOMPARE(readFile("user.scp"), saved ? crlf("Dim a\n\n") : crlf("Dim a\n"));

    // Shown again, the window reads the files anew and asks again at the next close.
    editor.show();
    QCOMPARE(editBox(editor)->toPlainText(), saved ? QStringLiteral("Send \"changed\"\n")
                                                   : QStringLiteral("Send \"join\"\n"));
    editBox(editor)->appendPlainText("Send \"more\"");
    QVERIFY(editor.close());
    QCOMPARE(seen->count, 2);
}

void TestScriptEditor::cancelInTheCloseQuestionKeepsTheWindow()
{
    writeFile("required.scp", crlf(TwoProcedures));
    ScriptEditor editor(m_dir->path());
    editor.show();
    editBox(editor)->setPlainText("Send \"kept\"\n");
    {
        auto seen = std::make_shared<SeenBox>();
        answerBoxes(seen, QMessageBox::Cancel);
        QVERIFY(!editor.close());
        QCOMPARE(seen->count, 1);
        QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    QVERIFY(editor.isVisible());
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"kept\"\n"));
    QVERIFY(!readFile("required.scp").contains("kept"));
    // The next close asks again.
    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::Yes);
    QVERIFY(editor.close());
    QCOMPARE(seen->count, 1);
    QVERIFY(readFile("required.scp").contains("kept"));
}

// Script Editor > Close closes the frame's window the editor sits in, through the same question.
void TestScriptEditor::closeMenuItemClosesTheFramesWindow()
{
    writeFile("required.scp", crlf(TwoProcedures));
    QMdiArea area;
    auto *editor = new ScriptEditor(m_dir->path());
    QMdiSubWindow *window = area.addSubWindow(editor);
    area.show();
    window->show();
    auto *close = editor->findChild<QAction *>("scr_close");
    QVERIFY(close);
    editBox(*editor)->setPlainText("Send \"kept\"\n");
    {
        auto seen = std::make_shared<SeenBox>();
        answerBoxes(seen, QMessageBox::Cancel);
        close->trigger();
        QCOMPARE(seen->count, 1);
    }
    QVERIFY(window->isVisible());
    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::No);
    close->trigger();
    QCOMPARE(seen->count, 1);
    QVERIFY(!window->isVisible());
    QVERIFY(!readFile("required.scp").contains("kept"));
}

void TestScriptEditor::shutdownAsksOnce()
{
    ScriptEditor editor(m_dir->path());
    editor.show();
    tabs(editor)->setCurrentIndex(1);
    editBox(editor)->setPlainText("Dim unsaved");
    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::No);
    QVERIFY(editor.AskToSaveChanges());
    QVERIFY(editor.close());
    QCOMPARE(seen->count, 1);
    QCOMPARE(readFile("user.scp"), QStringLiteral("<missing>"));
}

void TestScriptEditor::tabKeyTypesATab()
{
    writeFile("required.scp", crlf(TwoProcedures));
    ScriptEditor editor(m_dir->path());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editBox(editor)->setFocus();
    editBox(editor)->moveCursor(QTextCursor::Start);
    QTest::keyClick(editBox(editor), Qt::Key_Tab);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("\tSend \"join\"\n"));
    QVERIFY(editBox(editor)->hasFocus());
}

void TestScriptEditor::saveQuestionOnlyWhenSomethingChanged_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("asked");
    QTest::newRow("nothing edited") << "" << false;
    QTest::newRow("only moved between tabs and procedures") << "move" << false;
    QTest::newRow("typed, then undone") << "undo" << false;
    QTest::newRow("typed in a procedure") << "type" << true;
    QTest::newRow("typed in the user code") << "user" << true;
}

void TestScriptEditor::saveQuestionOnlyWhenSomethingChanged()
{
    QFETCH(QString, edit);
    QFETCH(bool, asked);
    writeFile("required.scp", crlf(TwoProcedures));
    writeFile("user.scp", crlf("Dim a\n"));
    ScriptEditor editor(m_dir->path());
    QVERIFY(showActive(editor));
    if (edit == "move" || edit == "user") {
        choose(editor, 1);
        tabs(editor)->setCurrentIndex(1);
        tabs(editor)->setCurrentIndex(0);
        choose(editor, 0);
    }
    if (edit == "user")
        tabs(editor)->setCurrentIndex(1);
    if (edit == "type" || edit == "undo" || edit == "user")
        typeInto(editBox(editor), "x");
    if (edit == "undo")
        QTest::keyClick(editBox(editor), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.hasChanges(), asked);

    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::No);
    QVERIFY(editor.close());
    QCOMPARE(seen->count, asked ? 1 : 0);
    QCOMPARE(readFile("user.scp"), crlf("Dim a\n"));   // No, or nothing asked: nothing written
}

void TestScriptEditor::showLineOpensTheProcedureOrUserCode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("procedure");
    QTest::addColumn<int>("marked");
    // required.scp below: 1 header, 2 blank, 3 body, 4 body, 5 blank, 6 End Sub, 7 blank,
    // 8 header, 9 blank, 10 body, 11 blank, 12 End Sub.
    QTest::newRow("second line of the first body") << "required.scp" << 4 << 0 << 0 << 2;
    QTest::newRow("body of the second procedure") << "required.scp" << 10 << 0 << 1 << 1;
    QTest::newRow("a header leads to its first line") << "required.scp" << 8 << 0 << 1 << 1;
    QTest::newRow("an End Sub leads to the last line") << "required.scp" << 6 << 0 << 0 << 2;
    QTest::newRow("user code") << "user.scp" << 3 << 1 << -1 << 3;
}

void TestScriptEditor::showLineOpensTheProcedureOrUserCode()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(int, tab);
    QFETCH(int, procedure);
    QFETCH(int, marked);
    writeFile("required.scp", crlf("Sub onChannelJoinEvent(szChannel, szNick)\n\nx = 1\ny = (2\n\nEnd Sub\n\n"
                                   "Sub onChannelPartEvent(szChannel, szNick)\n\nSend \"part\"\n\nEnd Sub\n"));
    writeFile("user.scp", crlf("Dim a\nDim b\nc = )\n"));
    ScriptEditor editor(m_dir->path());
    editor.show();
    choose(editor, 1);   // somewhere else to start from
    tabs(editor)->setCurrentIndex(1);
    tabs(editor)->setCurrentIndex(0);
    editor.showLine(file, line);
    QCOMPARE(tabs(editor)->currentIndex(), tab);
    if (procedure >= 0)
        QCOMPARE(combo(editor)->currentIndex(), procedure);
    auto *box = editor.findChild<CodeEditor *>("EditBox");
    QCOMPARE(box->markedErrorLine(), marked);
    QCOMPARE(box->currentLine(), marked);
}

void TestScriptEditor::undoAndRedoGoAcrossTabsAndProcedures()
{
    writeFile("required.scp", crlf(TwoProcedures));
    writeFile("user.scp", crlf("Dim a\n"));
    ScriptEditor editor(m_dir->path());
    QVERIFY(showActive(editor));
    typeInto(editBox(editor), "A");                // procedure 1
    tabs(editor)->setCurrentIndex(1);
    typeInto(editBox(editor), "B");                // user code
    tabs(editor)->setCurrentIndex(0);
    choose(editor, 1);
    typeInto(editBox(editor), "C");                // procedure 2
    choose(editor, 0);                             // shown: procedure 1

    const auto undo = [&] { QTest::keyClick(editBox(editor), Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [&] { QTest::keyClick(editBox(editor), Qt::Key_Y, Qt::ControlModifier); };
    undo();   // C: procedure 2 comes into view
    QCOMPARE(tabs(editor)->currentIndex(), 0);
    QCOMPARE(combo(editor)->currentIndex(), 1);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"part\"\n"));
    undo();   // B: the user code
    QCOMPARE(tabs(editor)->currentIndex(), 1);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Dim a\n"));
    undo();   // A: procedure 1
    QCOMPARE(tabs(editor)->currentIndex(), 0);
    QCOMPARE(combo(editor)->currentIndex(), 0);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"join\"\n"));
    undo();   // nothing more
    QVERIFY(!editor.hasChanges());

    redo();
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("ASend \"join\"\n"));
    redo();
    QCOMPARE(tabs(editor)->currentIndex(), 1);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("BDim a\n"));
    // The Edit menu does the same as the keys.
    editor.findChild<QAction *>("scr_undo")->trigger();
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Dim a\n"));
    editor.findChild<QAction *>("scr_redo")->trigger();
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("BDim a\n"));
    // A new edit ends what could be redone.
    typeInto(editBox(editor), "D");
    redo();
    QCOMPARE(combo(editor)->isHidden(), true);
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("BDDim a\n"));
    QVERIFY(editor.SaveScripts());
    QVERIFY(readFile("required.scp").contains("ASend \"join\""));
    QVERIFY(!readFile("required.scp").contains("CSend"));
}

void TestScriptEditor::findAndReplaceWithTheKeys()
{
    writeFile("user.scp", crlf("Send \"a\"\nx = 1\nsend \"b\"\n"));
    ScriptEditor editor(m_dir->path());
    QVERIFY(showActive(editor));
    tabs(editor)->setCurrentIndex(1);
    editBox(editor)->setFocus();
    auto *bar = editor.findChild<QWidget *>("ScriptFindBar");
    auto *find = editor.findChild<QLineEdit *>("findText");
    auto *replace = editor.findChild<QLineEdit *>("replaceText");
    QVERIFY(bar->isHidden());

    QTest::keyClick(editBox(editor), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QVERIFY(!replace->isVisible());
    QVERIFY(find->hasFocus());
    QTest::keyClicks(find, "send");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(editBox(editor)->textCursor().selectionStart(), 0);
    QTest::keyClick(find, Qt::Key_Return);   // the next one, in another case
    QCOMPARE(editBox(editor)->textCursor().selectedText(), QStringLiteral("send"));
    QCOMPARE(editBox(editor)->textCursor().blockNumber(), 2);
    QTest::keyClick(find, Qt::Key_Return);   // round past the end
    QCOMPARE(editBox(editor)->textCursor().blockNumber(), 0);
    QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);   // back, round past the start
    QCOMPARE(editBox(editor)->textCursor().blockNumber(), 2);
    find->setText("nowhere");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(editor.findChild<QLabel *>("findStatus")->text(), QStringLiteral("Not found"));
    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QVERIFY(editBox(editor)->hasFocus());

    QTest::keyClick(editBox(editor), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(replace->isVisible());
    find->setText("send");
    replace->setText("BOT.Send");
    editor.findChild<QPushButton *>("replaceAll")->click();
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("BOT.Send \"a\"\nx = 1\nBOT.Send \"b\"\n"));
    QCOMPARE(editor.findChild<QLabel *>("findStatus")->text(), QStringLiteral("2 replaced"));
    editor.undo();   // Replace All is one step
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"a\"\nx = 1\nsend \"b\"\n"));

    editor.findChild<QCheckBox *>("matchCase")->setChecked(true);
    replace->setText("Call");
    QTest::keyClick(replace, Qt::Key_Return);   // finds the first "send" in its case
    QTest::keyClick(replace, Qt::Key_Return);   // replaces it
    QCOMPARE(editBox(editor)->toPlainText(), QStringLiteral("Send \"a\"\nx = 1\nCall \"b\"\n"));
}

void TestScriptEditor::goToLineWithTheKeys()
{
    writeFile("user.scp", crlf("a\nb\nc\nd\ne\n"));
    ScriptEditor editor(m_dir->path());
    int held = 0;
    editor.setModalHooks([&] { ++held; }, [&] { --held; });
    QVERIFY(showActive(editor));
    tabs(editor)->setCurrentIndex(1);
    editBox(editor)->setFocus();
    int heldWhileAsked = -1;
    QString prompt;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            heldWhileAsked = held;
            prompt = dialog->labelText();
            dialog->setIntValue(4);
            dialog->accept();
        }
    });
    answer.start(10);
    QTest::keyClick(editBox(editor), Qt::Key_G, Qt::ControlModifier);
    answer.stop();
    QCOMPARE(prompt, QStringLiteral("Go to line of user.scp (1 - 6):"));
    QCOMPARE(heldWhileAsked, 1);   // component events wait while the box is open
    QCOMPARE(held, 0);
    QCOMPARE(editBox(editor)->textCursor().blockNumber(), 3);
    QCOMPARE(editor.focusWidget(), editBox(editor));
}

void TestScriptEditor::checkListsEverySyntaxErrorAndRunsNothing()
{
    writeFile("required.scp",
              crlf("Sub onChannelJoinEvent(szChannel, szNick)\n\nIf szNick = \"x\" Then\nSend (\"a\"\nEnd If\n\nEnd Sub\n\n"
                   "Sub onChannelPartEvent(szChannel, szNick)\n\nx = 1 +\n\nEnd Sub\n\n"));
    // Run, the user code would stop with a division by zero; checked, it is fine.
    writeFile("user.scp", crlf("Dim a\na = 1 / 0\nb = (2\n"));
    ScriptEditor editor(m_dir->path());
    editor.show();
    editor.findChild<QAction *>("scr_check")->trigger();
    auto *list = editor.findChild<QListWidget *>("CheckList");
    QVERIFY(list->isVisible());
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // Each line as the margin numbers it: in the body of its procedure.
    QVERIFY2(shown.size() == 3, qPrintable(shown.join(" | ")));
    QVERIFY2(shown.at(0).startsWith("required.scp, Sub onChannelJoinEvent, line 2: "), qPrintable(shown.join(" | ")));
    QVERIFY2(shown.at(1).startsWith("required.scp, Sub onChannelPartEvent, line 1: "), qPrintable(shown.join(" | ")));
    QVERIFY2(shown.at(2).startsWith("user.scp, line 3: "), qPrintable(shown.join(" | ")));
    QVERIFY(!shown.join(" ").contains("zero", Qt::CaseInsensitive));

    // Choosing an entry shows its line, marked.
    Q_EMIT list->itemActivated(list->item(1));
    QCOMPARE(combo(editor)->currentIndex(), 1);
    auto *box = editor.findChild<CodeEditor *>("EditBox");
    QCOMPARE(box->markedErrorLine(), 1);
    Q_EMIT list->itemActivated(list->item(0));
    QCOMPARE(combo(editor)->currentIndex(), 0);
    QCOMPARE(box->markedErrorLine(), 2);
    Q_EMIT list->itemActivated(list->item(2));
    QCOMPARE(tabs(editor)->currentIndex(), 1);
    QCOMPARE(box->markedErrorLine(), 3);

    // The check takes the texts as edited, not the files.
    box->setPlainText("Dim a\nFunction F()\nEnd Function");
    QCOMPARE(editor.checkScripts().size(), 2);
}

void TestScriptEditor::checkOfCleanScripts()
{
    writeFile("required.scp", crlf(TwoProcedures));
    ScriptEditor editor(m_dir->path());
    QVERIFY(editor.checkScripts().isEmpty());
    auto *list = editor.findChild<QListWidget *>("CheckList");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("No syntax errors in required.scp and user.scp."));
}

void TestScriptEditor::resizeRecordsTheWindowState()
{
    ScriptEditor editor(m_dir->path());
    editor.resize(300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    Common::LastWindowState = Qt::WindowMaximized;   // another window was maximized meanwhile
    editor.resize(320, 210);
    QCOMPARE(Common::LastWindowState, Qt::WindowNoState);
    editor.showMaximized();
    QTRY_COMPARE(Common::LastWindowState, Qt::WindowMaximized);
}

QTEST_MAIN(TestScriptEditor)
#include "tst_script_editor.moc"
