// The script editor window on real files in a temporary program directory.
#include "editor/ScriptEditor.h"
#include "BoxAnswers.h"

#include <QComboBox>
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
    void shutdownAsksOnce();
    void tabKeyTypesATab();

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
    QVERIFY(editor.close());
    QCOMPARE(seen->count, 2);
}

void TestScriptEditor::shutdownAsksOnce()
{
    ScriptEditor editor(m_dir->path());
    editor.show();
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

QTEST_MAIN(TestScriptEditor)
#include "TestScriptEditor.moc"
