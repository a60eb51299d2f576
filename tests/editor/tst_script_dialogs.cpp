// The script layer in the real main window: the editor as a child window, the script commands
// of the menu and toolbar, the status panel, and script boxes as Qt dialogs.
#include "core/ClientManager.h"
#include "tests/core/TestEvents.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "protocol/SocketRouter.h"
#include "editor/CodeEditor.h"
#include "editor/ScriptDialogs.h"
#include "tests/support/ProgramHome.h"
#include "text/IniFile.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"
#include "windows/WindowsCommon.h"
#include "windows/ChannelWindow.h"
#include "BoxAnswers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

class TestScriptDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void messageBoxLayout_data();
    void messageBoxLayout();
    void answers_data();
    void answers();
    void editorAndScriptCommandsInTheFrame();
    void scriptErrorIsAWarningOverTheFrame();
    void scriptErrorLeadsToItsLineInTheEditor_data();
    void scriptErrorLeadsToItsLineInTheEditor();
    void exampleSlapInARealChannelWindow();

private:
    void writeScript(const QString &name, const QByteArray &code);
    QAction *menuAction(MainWindow &frame, const QString &name) const { return frame.findChild<QAction *>(name); }

    ProgramHome m_home;
};

void TestScriptDialogs::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_home.makeCurrent();
    QVERIFY(CompleteSettingsFile(m_home.iniPath()));
    m_home.writeSettings({IdentPortSetting()});
}

void TestScriptDialogs::writeScript(const QString &name, const QByteArray &code)
{
    QVERIFY(m_home.writeFile(name, code));
}

void TestScriptDialogs::messageBoxLayout_data()
{
    QTest::addColumn<int>("vbButtons");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("defaultButton");
    QTest::newRow("vbOKOnly") << 0 << QMessageBox::StandardButtons(QMessageBox::Ok) << int(QMessageBox::NoIcon)
                              << int(QMessageBox::Ok);
    QTest::newRow("vbOKCancel + vbCritical") << 1 + 16 << (QMessageBox::Ok | QMessageBox::Cancel)
                                             << int(QMessageBox::Critical) << int(QMessageBox::Ok);
    QTest::newRow("vbAbortRetryIgnore + vbDefaultButton3")
        << 2 + 512 << (QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore) << int(QMessageBox::NoIcon)
        << int(QMessageBox::Ignore);
    QTest::newRow("vbYesNoCancel + vbExclamation + vbDefaultButton2")
        << 3 + 48 + 256 << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) << int(QMessageBox::Warning)
        << int(QMessageBox::No);
    QTest::newRow("vbYesNo + vbQuestion") << 4 + 32 << (QMessageBox::Yes | QMessageBox::No)
                                          << int(QMessageBox::Question) << int(QMessageBox::Yes);
    QTest::newRow("vbRetryCancel + vbInformation + default beyond the buttons")
        << 5 + 64 + 768 << (QMessageBox::Retry | QMessageBox::Cancel) << int(QMessageBox::Information)
        << int(QMessageBox::Retry);
    QTest::newRow("unknown button set") << 7 << QMessageBox::StandardButtons(QMessageBox::Ok)
                                        << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
}

void TestScriptDialogs::messageBoxLayout()
{
    QFETCH(int, vbButtons);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(int, icon);
    QFETCH(int, defaultButton);
    const ScriptMessageBoxLayout layout = ScriptMessageBoxLayoutOf(vbButtons);
    QCOMPARE(layout.buttons, buttons);
    QCOMPARE(int(layout.icon), icon);
    QCOMPARE(int(layout.defaultButton), defaultButton);
}

void TestScriptDialogs::answers_data()
{
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(QMessageBox::Ok) << 1;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 2;
    QTest::newRow("Abort") << int(QMessageBox::Abort) << 3;
    QTest::newRow("Retry") << int(QMessageBox::Retry) << 4;
    QTest::newRow("Ignore") << int(QMessageBox::Ignore) << 5;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << 6;
    QTest::newRow("No") << int(QMessageBox::No) << 7;
    QTest::newRow("closed") << int(QMessageBox::NoButton) << 2;
}

void TestScriptDialogs::answers()
{
    QFETCH(int, pressed);
    QFETCH(int, answer);
    QCOMPARE(ScriptMessageBoxAnswer(QMessageBox::StandardButton(pressed)), answer);
}

void TestScriptDialogs::editorAndScriptCommandsInTheFrame()
{
    writeScript("required.scp", "Sub onNotifyListEvent(szNotifyList)\r\n\r\nx = 1\r\n\r\nEnd Sub\r\n\r\n");
    auto owned = std::make_unique<ScriptDialogs>();
    ScriptDialogs *dialogs = owned.get();
    auto frame = std::make_unique<MainWindow>(std::move(owned));
    frame->show();
    ClientManager *client = frame->client();
    QVERIFY(dynamic_cast<ScriptManager *>(client->scripts()));
    QCOMPARE(frame->statusPanel("script"), QString());

    // The toolbar button and the menu item show the one editor, as a child window of the frame.
    QVERIFY(!dialogs->scriptEditor());
    frame->toolbarButton("script editor")->trigger();
    QPointer<ScriptEditor> editor = dialogs->scriptEditor();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(frame->clientArea()->activeSubWindow()->widget(), editor.data());
    QVERIFY(menuAction(*frame, "scedit_mnu"));
    menuAction(*frame, "scedit_mnu")->trigger();
    QCOMPARE(dialogs->scriptEditor(), editor.data());
    // Its window state is the one the frame restores windows in from their tabs.
    auto *subWindow = qobject_cast<QMdiSubWindow *>(editor->parentWidget());
    QVERIFY(subWindow);
    subWindow->showMaximized();
    QCOMPARE(Common::LastWindowState, Qt::WindowMaximized);
    subWindow->showMinimized();
    QCOMPARE(Common::LastWindowState, Qt::WindowMaximized);
    subWindow->showNormal();
    QCOMPARE(Common::LastWindowState, Qt::WindowNoState);
    // Every resize records the state again, also when another window changed it meanwhile.
    Common::LastWindowState = Qt::WindowMaximized;
    subWindow->resize(subWindow->size() + QSize(20, 10));
    QCOMPARE(Common::LastWindowState, Qt::WindowNoState);

    // Tools > Scripts > Reset, then the "scripton" button twice.
    menuAction(*frame, "screset_mnu")->trigger();
    QVERIFY(client->scripts()->isEnabled());
    QCOMPARE(frame->statusPanel("script"), QStringLiteral(" Script Enabled "));
    frame->toolbarButton("scripton")->trigger();
    QVERIFY(!client->scripts()->isEnabled());
    QCOMPARE(frame->statusPanel("script"), QStringLiteral(" Script Disabled "));
    frame->toolbarButton("scripton")->trigger();
    QCOMPARE(frame->statusPanel("script"), QStringLiteral(" Script Enabled "));

    // Closing the frame asks the editor's question once; No leaves the file as it was.
    editor->findChild<QTabBar *>("Tab1")->setCurrentIndex(1);
    editor->findChild<QPlainTextEdit *>("EditBox")->setPlainText("Dim unsaved");
    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::No);
    QVERIFY(frame->close());
    QCOMPARE(seen->count, 1);
    QCOMPARE(seen->text, QStringLiteral("Would you like to save any changes?"));
    QVERIFY(!editor);
    QFile file(m_home.filePath("user.scp"));
    QVERIFY(!file.exists());
}

void TestScriptDialogs::scriptErrorIsAWarningOverTheFrame()
{
    writeScript("required.scp", "Sub onNotifyListEvent(szNotifyList)\r\n\r\nx = (1\r\n\r\nEnd Sub\r\n\r\n");
    MainWindow frame(std::make_unique<ScriptDialogs>());
    frame.show();
    auto seen = std::make_shared<SeenBox>();
    answerBoxes(seen, QMessageBox::Ok);
    frame.findChild<QAction *>("screset_mnu")->trigger();
    QCOMPARE(seen->count, 1);
    QCOMPARE(seen->title, QStringLiteral("Script Error"));
    QCOMPARE(seen->text, QStringLiteral("There was an error in your script! x = (1"));
    QCOMPARE(seen->icon, QMessageBox::Warning);
    QVERIFY(!frame.client()->router()->isHolding());
    QCOMPARE(frame.statusPanel("script"), QStringLiteral(" Script Enabled "));
}

void TestScriptDialogs::scriptErrorLeadsToItsLineInTheEditor_data()
{
    QTest::addColumn<QByteArray>("required");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("atRun");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("procedure");
    QTest::addColumn<int>("line");
    const QByteArray twoProcedures = "Sub onNotifyListEvent(szNotifyList)\r\n\r\nx = 1\r\n\r\nEnd Sub\r\n\r\n"
                                     "Sub onChannelJoinEvent(szChannel, szNick)\r\n\r\ny = 2\r\nz = (3\r\n\r\nEnd Sub\r\n";
    QTest::newRow("syntax error at load, second procedure")
        << twoProcedures << QByteArray() << false << 0 << 1 << 2;
    QTest::newRow("run-time error in user code called by an event")
        << QByteArray("Sub onNotifyListEvent(szNotifyList)\r\n\r\nCall Fail(0)\r\n\r\nEnd Sub\r\n")
        << QByteArray("Dim ready\r\nSub Fail(n)\r\n  ready = 1 / n\r\nEnd Sub\r\n") << true << 1 << -1 << 3;
}

void TestScriptDialogs::scriptErrorLeadsToItsLineInTheEditor()
{
    QFETCH(QByteArray, required);
    QFETCH(QByteArray, user);
    QFETCH(bool, atRun);
    QFETCH(int, tab);
    QFETCH(int, procedure);
    QFETCH(int, line);
    writeScript("required.scp", required);
    writeScript("user.scp", user);
    auto dialogs = std::make_unique<ScriptDialogs>();
    ScriptDialogs *scriptDialogs = dialogs.get();
    MainWindow frame(std::move(dialogs));
    frame.show();

    QString informative;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        informative = box->informativeText();
        if (auto *show = box->findChild<QPushButton *>("showInEditor"))
            show->click();
        else
            box->reject();
    });
    answer.start(10);
    frame.findChild<QAction *>("screset_mnu")->trigger();
    if (atRun)
        frame.client()->scripts()->onNotifyList("alice");
    answer.stop();

    ScriptEditor *editor = scriptDialogs->scriptEditor();
    QVERIFY2(editor, qPrintable(informative));
    QVERIFY(editor->isVisible());
    QCOMPARE(frame.clientArea()->activeSubWindow()->widget(), editor);
    QCOMPARE(editor->findChild<QTabBar *>("Tab1")->currentIndex(), tab);
    if (procedure >= 0)
        QCOMPARE(editor->findChild<QComboBox *>("Combo1")->currentIndex(), procedure);
    auto *box = editor->findChild<CodeEditor *>("EditBox");
    QCOMPARE(box->markedErrorLine(), line);
    // The box numbers the line as the editor's margin does, and names the procedure.
    QVERIFY2(informative.startsWith(atRun ? "user.scp, line 3: " : "required.scp, Sub onChannelJoinEvent, line 2: "),
             qPrintable(informative));
    QVERIFY(!frame.client()->router()->isHolding());
    QFile::remove(m_home.filePath("required.scp"));
    QFile::remove(m_home.filePath("user.scp"));
}

void TestScriptDialogs::exampleSlapInARealChannelWindow()
{
    for (const char *name : {"required.scp", "user.scp"}) {
        QFile example(QDir(QStringLiteral(TARVEX_EXAMPLES)).filePath(name));
        QVERIFY(example.open(QIODevice::ReadOnly));
        writeScript(name, example.readAll());
    }
    MainWindow frame(std::make_unique<ScriptDialogs>());
    frame.show();
    ClientManager &client = *frame.client();
    client.handleJoin(TestEvents::joined(client.nickName(), "#tarvex"));   // opens the channel window
    auto *window = dynamic_cast<ChannelWindow *>(client.chanWins()->find("#tarvex"));
    QVERIFY(window);
    frame.findChild<QAction *>("screset_mnu")->trigger();

    // The window's Tag names the channel and UpdateMeFromScript writes into chanrtb.
    client.ProcessUserCommands(window->chanrtb(), "/slap bob", QStringLiteral("#tarvex"));
    QVERIFY2(window->chanrtb()->allText().contains("*" + client.nickName() + "  slaps bob around a bit with a large trout"),
             qPrintable(window->chanrtb()->allText()));
}

QTEST_MAIN(TestScriptDialogs)
#include "tst_script_dialogs.moc"
