// The script editor's immediate window in the real main window: lines typed there run in the
// scripts as the last Reset loaded them, with BOT and its members, and errors are shown in the
// window, never as a box.
#include "core/ClientManager.h"
#include "core/Settings.h"
#include "editor/ImmediateWindow.h"
#include "editor/ScriptDialogs.h"
#include "editor/ScriptEditor.h"
#include "tests/support/ProgramHome.h"
#include "text/IniFile.h"
#include "windows/InputLine.h"
#include "windows/MainWindow.h"
#include "BoxAnswers.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class TestImmediateWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.makeCurrent();
        QVERIFY(CompleteSettingsFile(m_home.iniPath()));
        m_home.writeSettings({IdentPortSetting(), QStringLiteral("CLIENT/NICKNAME=immediate")});
        QVERIFY(m_home.writeScript("user.scp", "Dim greeting\ngreeting = \"hello\"\nFunction Twice(x)\nTwice = x & x\nEnd Function\n"));
    }

    void linesRunInTheLoadedScripts()
    {
        auto owned = std::make_unique<ScriptDialogs>();
        ScriptDialogs *dialogs = owned.get();
        MainWindow frame(std::move(owned));
        frame.show();
        frame.findChild<QAction *>("screset_mnu")->trigger();
        frame.toolbarButton("script editor")->trigger();
        QVERIFY(dialogs->scriptEditor());
        auto *immediate = dialogs->scriptEditor()->findChild<ImmediateWindow *>("Immediate");
        QVERIFY(immediate);
        QVERIFY(immediate->isVisible());

        auto seen = std::make_shared<SeenBox>();
        answerBoxes(seen, QMessageBox::Ok);
        auto type = [&](const QString &line) {
            immediate->input()->setFocus();
            QTest::keyClicks(immediate->input(), line);
            QTest::keyClick(immediate->input(), Qt::Key_Return);
        };
        type("? BOT.NickName & \" \" & NickName");
        type("? ChanWins.Count");
        type("greeting = Twice(greeting)");
        type("? greeting");
        type("? 1 / 0");
        QCOMPARE(immediate->output()->toPlainText(),
                 QStringLiteral("> ? BOT.NickName & \" \" & NickName\nimmediate immediate\n"
                                "> ? ChanWins.Count\n0\n"
                                "> greeting = Twice(greeting)\n"
                                "> ? greeting\nhellohello\n"
                                "> ? 1 / 0\nError 11: Division by zero"));
        QCOMPARE(seen->count, 0);
        QVERIFY(immediate->input()->text().isEmpty());
        // Up brings the last line back, as in the conversation windows.
        QTest::keyClick(immediate->input(), Qt::Key_Up);
        QCOMPARE(immediate->input()->text(), QStringLiteral("? 1 / 0"));

        // A Reset forgets what the window changed, as it forgets the scripts' own state.
        frame.findChild<QAction *>("screset_mnu")->trigger();
        immediate->output()->clear();
        immediate->runLine("? greeting");
        QCOMPARE(immediate->output()->toPlainText(), QStringLiteral("> ? greeting\nhello"));
        dialogs->scriptEditor()->AskToSaveChanges();
    }

private:
    ProgramHome m_home;
};

QTEST_MAIN(TestImmediateWindow)
#include "tst_immediate_window.moc"
