// The Setup dialog's Apply in the real main window: the open windows show the change at once.
#include "core/ClientManager.h"
#include "tests/core/TestEvents.h"
#include "core/Settings.h"
#include "dialogs/SettingsDialogs.h"
#include "dialogs/SetupDialog.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/ProgramHome.h"
#include "text/IniFile.h"
#include "text/Palette.h"
#include "core/WindowRegistry.h"
#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/NickList.h"
#include "windows/InputLine.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"
#include "windows/WindowTree.h"
#include "windows/KeyedTabBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDir>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test gets a new MainWindow, while the program folder in m_home is set up once for the whole
// class. Nothing resets the ini file between tests, so what one test applies is still in the file
// when the next one starts.
class TestSetupAppliesToWindows : public QObject
{
    Q_OBJECT

    ProgramHome m_home;
    // m_frame owns the window. m_dialogs is a plain pointer to the object handed over to that
    // window, so it must not be used once cleanup() has destroyed the window.
    std::unique_ptr<MainWindow> m_frame;
    SettingsDialogs *m_dialogs = nullptr;

    // Goes through the toolbar action, as a user does, so the tests also cover the way from the
    // button to the dialog. The tests then find the fields by object name.
    SetupDialog *openSetup()
    {
        m_frame->toolbarButton("setup")->trigger();
        return m_dialogs->setup();
    }
    RichTextView *console() const { return m_frame->consoleWindow()->RTB(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The folder becomes current before init() builds the first MainWindow, so that the window
        // works on this ini file.
        QVERIFY(m_home.isValid());
        m_home.makeCurrent();
        QVERIFY(CompleteSettingsFile(m_home.iniPath()));
        m_home.writeSettings({IdentPortSetting()});
    }

    void init()
    {
        // The plain pointer has to be taken before the move, which leaves `owned` empty.
        auto owned = std::make_unique<SettingsDialogs>();
        m_dialogs = owned.get();
        m_frame = std::make_unique<MainWindow>(std::move(owned));
        m_frame->show();
    }
    void cleanup() { m_frame.reset(); }

    void applyReachesTheOpenConsoleWithoutAReconnect()
    {
        ClientManager &client = *m_frame->client();
        for (const char *line : {"first line", "second line", "third line"})
            client.AppendLine(console(), QString::fromLatin1(line), client.CLR_MESSAGE);
        console()->flush();
        // The starting point for the comparison below: a stamp such as "[09:41] " stands before
        // the text.
        QVERIFY2(console()->shownText(console()->lineCount() - 1).contains(QRegularExpression("^\\[\\d\\d:\\d\\d\\] ")),
                 qPrintable(console()->shownText(console()->lineCount() - 1)));

        SetupDialog *setup = openSetup();
        // The bar is plain text within the format, so a stamp becomes "09:41:07 |", and a blank
        // separates it from the line.
        setup->findChild<QLineEdit *>("TimeStampFormat")->setText("HH:mm:ss |");
        setup->findChild<QSpinBox *>("ScrollbackLines")->setValue(2);
        setup->findChild<QLineEdit *>("Text14")->setText("1");   // TextBackColor
        setup->findChild<QLineEdit *>("Text27")->setText("walrus");
        setup->findChild<QSpinBox *>("InputHistoryLines")->setValue(25);
        setup->findChild<QPushButton *>("Command1")->click();
        // Apply hides the dialog when it has taken the values; a refused value would leave it
        // open.
        QVERIFY(!setup->isVisible());

        // The lines already there: new stamps, only the newest two kept, the new background.
        QCOMPARE(console()->lineCount(), 2);
        // lineText() is the line without its stamp, shownText() the line with it. With two lines
        // kept, index 0 is "second line" and index 1 "third line".
        QCOMPARE(console()->lineText(1), QStringLiteral("third line"));
        QVERIFY2(console()->shownText(1).contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d \\| third line$")),
                 qPrintable(console()->shownText(1)));
        QCOMPARE(console()->palette().color(QPalette::Base), PaletteColour(1));
        QCOMPARE(m_frame->consoleWindow()->inputLine()->history().capacity(), 25);
        // The client's own values, for what comes next.
        QCOMPARE(client.HighLight, QStringLiteral("walrus"));
        QCOMPARE(client.TimeStampFormat, QStringLiteral("HH:mm:ss |"));
        // The limit also holds for new lines: the fourth pushes out the oldest, and the count
        // stays at 2.
        client.AppendLine(console(), QStringLiteral("fourth line"), client.CLR_MESSAGE);
        QCOMPARE(console()->lineCount(), 2);
    }

    void applyReachesAnOpenChannelAndItsNickList()
    {
        ClientManager &client = *m_frame->client();
        // A join under the client's own nick is what opens a channel window; the event is handed
        // straight to the client, so no server is needed.
        client.handleJoin(TestEvents::joined(client.nickName(), "#tarvex"));   // opens the channel window
        auto *channel = dynamic_cast<ChannelWindow *>(client.chanWins()->find("#tarvex"));
        QVERIFY(channel);
        client.AppendLine(channel->chanrtb(), QStringLiteral("said before"), client.CLR_MESSAGE);
        SetupDialog *setup = openSetup();
        setup->findChild<QCheckBox *>("TimeStampsCheck")->setChecked(false);
        setup->findChild<QLineEdit *>("Text12")->setText("4");    // NickForeColor
        setup->findChild<QLineEdit *>("Text13")->setText("14");   // NickBackColor
        setup->findChild<QPushButton *>("Command1")->click();
        // The whole text is compared, so a stamp left in front would fail. The line is looked up
        // from the end because the join may have put lines before it.
        QCOMPARE(channel->chanrtb()->shownText(channel->chanrtb()->lineCount() - 1), QStringLiteral("said before"));
        QCOMPARE(channel->nicklist()->palette().color(QPalette::Text), PaletteColour(4));
        QCOMPARE(channel->nicklist()->palette().color(QPalette::Base), PaletteColour(14));
    }

    void applyOfAFontChangesTheLinesShown()
    {
        ClientManager &client = *m_frame->client();
        client.AppendLine(console(), QStringLiteral("in the old font"), client.CLR_MESSAGE);
        // The index is taken before Apply, so the checks below look at a line that was written in
        // the old font.
        const int lastLine = console()->lineCount() - 1;
        SetupDialog *setup = openSetup();
        // The click opens a modal dialog, so the answer is given in the second function, which
        // returns true only once it has accepted a QFontDialog.
        AnswerModal([&] { setup->findChild<QPushButton *>("Command6")->click(); }, [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFontDialog *>(modal);
            if (!dialog)
                return false;
            dialog->setCurrentFont(QFont("DejaVu Sans", 17, QFont::Bold));
            dialog->accept();
            return true;
        });
        setup->findChild<QPushButton *>("Command1")->click();
        QCOMPARE(client.FontSize, 17);
        QCOMPARE(console()->lineFont(lastLine).pointSize(), 17);
        QVERIFY(console()->lineFont(lastLine).bold());
    }

    // The window layout switches on Apply, with the windows open, and is kept in the file.
    void applyOfTheLayoutSwitchesItAtOnce_data()
    {
        // The rows run in this order on one ini file. When "tree" has its turn the file holds
        // "frame" from the row before, which makes it a switch back.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<bool>("tabsShown");
        QTest::addColumn<QMdiArea::ViewMode>("viewMode");
        QTest::newRow("tabs") << "tabs" << false << true << QMdiArea::TabbedView;
        QTest::newRow("frame") << "frame" << false << true << QMdiArea::SubWindowView;
        QTest::newRow("back to the list") << "tree" << true << false << QMdiArea::TabbedView;
    }

    void applyOfTheLayoutSwitchesItAtOnce()
    {
        QFETCH(QString, layout);
        QFETCH(bool, listShown);
        QFETCH(bool, tabsShown);
        QFETCH(QMdiArea::ViewMode, viewMode);
        ClientManager &client = *m_frame->client();
        client.handleJoin(TestEvents::joined(client.nickName(), "#layout"));
        // Remembered before the switch. That it is not null is verified before the comparison at
        // the end, where two null pointers would otherwise count as the same window.
        QMdiSubWindow *shown = m_frame->clientArea()->activeSubWindow();
        SetupDialog *setup = openSetup();
        auto *box = setup->findChild<QComboBox *>("LayoutBox");
        QVERIFY(box);
        QCOMPARE(box->currentData().toString(), m_frame->layout());   // shows the layout in use
        // The entry is found by its stored value, such as "frame", and not by the caption the user
        // reads.
        box->setCurrentIndex(box->findData(layout));
        setup->findChild<QPushButton *>("Command1")->click();
        QCOMPARE(m_frame->layout(), layout);
        QCOMPARE(m_frame->windowTree()->isVisible(), listShown);
        // isVisibleTo() asks whether the strip would show whenever the frame does, so the answer
        // does not depend on the frame's own state.
        QCOMPARE(m_frame->tabs()->isVisibleTo(m_frame.get()), tabsShown);
        if (tabsShown)   // with its tabs, which were added while the strip was hidden
            QTRY_VERIFY(m_frame->tabs()->count() >= 2 && m_frame->tabs()->height() >= m_frame->tabs()->sizeHint().height());
        QCOMPARE(m_frame->clientArea()->viewMode(), viewMode);
        QVERIFY(shown);
        QCOMPARE(m_frame->clientArea()->activeSubWindow(), shown);   // the same window stays in front
        // Read from disk with a new IniFile, so the layout has reached the file and not just the
        // window.
        QCOMPARE(IniFile(m_home.iniPath()).read("DISPLAY", "LAYOUT"), layout);
    }
};

QTEST_MAIN(TestSetupAppliesToWindows)
#include "tst_setup_applies_to_windows.moc"
