#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

// The building blocks of the conversation windows: output view, input line, tab strip, nick list.
class TestWindowWidgets : public QObject
{
    Q_OBJECT

private:
    static LineStyle style(QColor colour, const QString &font = QStringLiteral("DejaVu Sans"), int size = 10,
                           bool bold = false)
    {
        return LineStyle{colour, font, size, bold};
    }

private Q_SLOTS:
    void appendedLinesKeepTheirOwnStyle()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.appendStyledLine(QStringLiteral("first"), style(Qt::red, QStringLiteral("DejaVu Serif"), 12, true));
        view.appendStyledLine(QStringLiteral("second"), style(Qt::blue, QStringLiteral("DejaVu Sans"), 9, false));
        QCOMPARE(view.lineCount(), 2);
        QCOMPARE(view.allText(), QStringLiteral("first\nsecond"));

        const QTextBlock first = view.document()->firstBlock();
        const QTextCharFormat f1 = first.begin().fragment().charFormat();
        QCOMPARE(f1.foreground().color(), QColor(Qt::red));
        QCOMPARE(f1.fontWeight(), int(QFont::Bold));
        QCOMPARE(f1.fontPointSize(), 12.0);
        QCOMPARE(f1.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Serif")});

        const QTextCharFormat f2 = first.next().begin().fragment().charFormat();
        QCOMPARE(f2.foreground().color(), QColor(Qt::blue));
        QCOMPARE(f2.fontWeight(), int(QFont::Normal));
        QCOMPARE(f2.fontPointSize(), 9.0);
    }

    void emptyAndMultiLineTexts()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.appendStyledLine(QString(), style(Qt::black));
        view.appendStyledLine(QStringLiteral("a\r\nb\nc"), style(Qt::green));
        QCOMPARE(view.lineCount(), 4);
        QCOMPARE(view.allText(), QStringLiteral("\na\nb\nc"));
        for (QTextBlock block = view.document()->firstBlock().next(); block.isValid(); block = block.next())
            QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::green));
    }

    void newLinesGoToTheEndWhateverIsSelected()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.appendStyledLine(QStringLiteral("one"), style(Qt::black));
        view.appendStyledLine(QStringLiteral("two"), style(Qt::black));
        view.flush();
        QTextCursor selection(view.document());
        selection.setPosition(0);
        selection.setPosition(2, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        view.appendStyledLine(QStringLiteral("three"), style(Qt::black));
        QCOMPARE(view.allText(), QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("on"));   // the user's selection stays
    }

    void followsTheEndOnlyWhileTheUserIsThere()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.resize(300, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 200; ++i)
            view.appendStyledLine(QStringLiteral("line %1").arg(i), style(Qt::black));
        QCOMPARE(view.lineCount(), 200);   // a burst of lines goes in together
        QScrollBar *bar = view.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        bar->setValue(bar->maximum() / 2);   // the user scrolls up to read
        const int reading = bar->value();
        for (int i = 0; i < 20; ++i) {
            view.appendStyledLine(QStringLiteral("more %1").arg(i), style(Qt::black));
            QCoreApplication::processEvents();
        }
        QCOMPARE(bar->value(), reading);

        bar->setValue(bar->maximum());       // and back to the end
        view.appendStyledLine(QStringLiteral("followed"), style(Qt::black));
        QTRY_COMPARE(view.document()->lastBlock().text(), QStringLiteral("followed"));
        QCOMPARE(bar->value(), bar->maximum());
    }

    void historyKeys_data()
    {
        QTest::addColumn<QStringList>("entered");
        QTest::addColumn<QString>("keys");      // D = Down, U = Up
        QTest::addColumn<QStringList>("shown"); // the input's text after each key

        QTest::newRow("worked sequence") << QStringList{"A", "B", "C"} << "DDDDUUUD"
                                         << QStringList{"C", "B", "A", "A", "B", "C", "C", "C"};
        QTest::newRow("new window") << QStringList{} << "DU" << QStringList{"", ""};
        QTest::newRow("one line") << QStringList{"A"} << "DU" << QStringList{"A", "A"};
        QStringList eleven;
        for (int i = 1; i <= 11; ++i)
            eleven << QStringLiteral("L%1").arg(i);
        QTest::newRow("eleven lines drop the first")
            << eleven << "DDDDDDDDDDD"
            << QStringList{"L11", "L10", "L9", "L8", "L7", "L6", "L5", "L4", "L3", "L2", "L2"};
        QTest::newRow("empty line stops Up") << QStringList{"A", "", "C"} << "DDDUU"
                                             << QStringList{"C", "", "A", "A", "A"};
    }

    void historyKeys()
    {
        QFETCH(QStringList, entered);
        QFETCH(QString, keys);
        QFETCH(QStringList, shown);
        InputLine input(QStringLiteral("msendrtb"));
        for (const QString &line : entered) {
            input.setText(line);
            QTest::keyClick(&input, Qt::Key_Return);
            QCOMPARE(input.text(), QString());
        }
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(&input, keys.at(i) == u'D' ? Qt::Key_Down : Qt::Key_Up);
            QCOMPARE(input.text(), shown.at(i));
            QCOMPARE(input.cursorPosition(), shown.at(i).size());
        }
    }

    void enteringAfterBrowsingOverwritesAbove()
    {
        InputLine input(QStringLiteral("msendrtb"));
        for (const char *line : {"A", "B", "C"}) {
            QTest::keyClicks(&input, QString::fromLatin1(line));
            QTest::keyClick(&input, Qt::Key_Enter);
        }
        QTest::keyClick(&input, Qt::Key_Down);
        QTest::keyClick(&input, Qt::Key_Down);
        QCOMPARE(input.text(), QStringLiteral("B"));
        input.setText(QStringLiteral("D"));
        QTest::keyClick(&input, Qt::Key_Return);
        const QStringList expected{"D", "A", "D", "C"};
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&input, keys[i]);
            QCOMPARE(input.text(), expected.at(i));
        }
    }

    void enterHandsTheLineOverBeforeStoringIt()
    {
        InputLine input(QStringLiteral("sendrtb"));
        QString seenText;
        connect(&input, &InputLine::lineEntered, this, [&](const QString &text) {
            seenText = text;
            QCOMPARE(input.history().cursor(), 0);   // not stored yet
        });
        QTest::keyClicks(&input, QStringLiteral("hello there"));
        QTest::keyClick(&input, Qt::Key_Return);
        QCOMPARE(seenText, QStringLiteral("hello there"));
        QCOMPARE(input.text(), QString());
        QCOMPARE(input.history().entry(1), QStringLiteral("hello there"));
    }

    void enterMayDestroyTheInput()
    {
        auto *input = new InputLine(QStringLiteral("sendrtb"));
        connect(input, &InputLine::lineEntered, input, [input] { delete input; });
        QPointer<InputLine> watch(input);
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(watch.isNull());
    }

    void tabsByKey()
    {
        KeyedTabBar tabs;
        QCOMPARE(tabs.objectName(), QStringLiteral("Tab1"));
        tabs.addKeyedTab(QStringLiteral("Console"), QStringLiteral("Console"));
        tabs.addKeyedTab(QStringLiteral("#chat"), QStringLiteral("#chat"));
        tabs.addKeyedTab(QStringLiteral("bob"), QStringLiteral("bob"));
        QCOMPARE(tabs.addKeyedTab(QStringLiteral("#CHAT"), QStringLiteral("#CHAT")), 1);
        QCOMPARE(tabs.keys(), (QStringList{"Console", "#chat", "bob"}));
        QCOMPARE(tabs.indexOfKey(QStringLiteral("BOB")), 2);

        tabs.setHighlighted(tabs.indexOfKey(QStringLiteral("#chat")), true);
        QVERIFY(tabs.isHighlighted(1));
        QVERIFY(!tabs.isHighlighted(2));
        QCOMPARE(tabs.tabTextColor(1), QColor(200, 0, 0));
        tabs.setCurrentIndex(1);
        QVERIFY(tabs.isHighlighted(1));   // selection and highlight are independent

        tabs.removeKeyedTab(QStringLiteral("#Chat"));
        QCOMPARE(tabs.keys(), (QStringList{"Console", "bob"}));
        QVERIFY(!tabs.isHighlighted(1));
        tabs.removeKeyedTab(QStringLiteral("nobody"));
        QCOMPARE(tabs.count(), 2);

        tabs.setHighlighted(1, true);
        tabs.setHighlighted(1, false);
        QVERIFY(!tabs.isHighlighted(1));
        QCOMPARE(tabs.tabTextColor(1), QColor());
    }

    void nickListSortsOpsVoicedRest()
    {
        NickList list;
        const QList<std::pair<QString, QString>> rows = {
            {"zed", "zed"}, {"Bob", "+Bob"}, {"carol", "@carol"}, {"alice", "alice"},
            {"Dave", "@Dave"}, {"amy", "+amy"}, {"Ann", "Ann"}};
        for (const auto &[key, text] : rows)
            list.insertFirst(key, text);
        QCOMPARE(list.keys(), (QStringList{"carol", "Dave", "amy", "Bob", "alice", "Ann", "zed"}));

        list.setText(QStringLiteral("ZED"), QStringLiteral("@zed"));   // opped: moves up
        QCOMPARE(list.keys().first(2), (QStringList{"carol", "Dave"}));
        QCOMPARE(list.keys().at(2), QStringLiteral("zed"));
        QVERIFY(list.has(QStringLiteral("bob")));
        QCOMPARE(list.text(QStringLiteral("BOB")), QStringLiteral("+Bob"));
        list.remove(QStringLiteral("BOB"));
        QVERIFY(!list.has(QStringLiteral("Bob")));
        list.remove(QStringLiteral("nobody"));
        list.setText(QStringLiteral("nobody"), QStringLiteral("@nobody"));
        QCOMPARE(list.count(), 6);
        QCOMPARE(list.text(QStringLiteral("nobody")), QString());
    }
};

QTEST_MAIN(TestWindowWidgets)
#include "tst_windowwidgets.moc"
