#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"

#include <QSignalSpy>
#include <QTest>

// The building blocks of the conversation windows: input line, tab strip, nick list.
class TestWindowWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historyKeys_data()
    {
        QTest::addColumn<QStringList>("entered");
        QTest::addColumn<QString>("keys");      // D = Down, U = Up
        QTest::addColumn<QStringList>("shown"); // the input's text after each key

        QTest::newRow("Up to older, Down to newer") << QStringList{"A", "B", "C"} << "UUUUDDDD"
                                                    << QStringList{"C", "B", "A", "A", "B", "C", "", ""};
        QTest::newRow("new window") << QStringList{} << "UD" << QStringList{"", ""};
        QTest::newRow("one line") << QStringList{"A"} << "UD" << QStringList{"A", ""};
        QStringList eleven;
        for (int i = 1; i <= 11; ++i)
            eleven << QStringLiteral("L%1").arg(i);
        QTest::newRow("eleven lines drop the first")
            << eleven << "UUUUUUUUUUU"
            << QStringList{"L11", "L10", "L9", "L8", "L7", "L6", "L5", "L4", "L3", "L2", "L2"};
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

    void downBringsBackTheLineBeingTyped()
    {
        InputLine input(QStringLiteral("msendrtb"));
        for (const char *line : {"A", "B"}) {
            QTest::keyClicks(&input, QString::fromLatin1(line));
            QTest::keyClick(&input, Qt::Key_Enter);
        }
        QTest::keyClicks(&input, QStringLiteral("half"));
        QTest::keyClick(&input, Qt::Key_Up);
        QCOMPARE(input.text(), QStringLiteral("B"));
        QTest::keyClick(&input, Qt::Key_Down);
        QCOMPARE(input.text(), QStringLiteral("half"));
    }

    void enterHandsTheLineOverBeforeStoringIt()
    {
        InputLine input(QStringLiteral("sendrtb"));
        QString seenText;
        connect(&input, &InputLine::lineEntered, this, [&](const QString &text) {
            seenText = text;
            QVERIFY(input.history().lines().isEmpty());   // not stored yet
        });
        QTest::keyClicks(&input, QStringLiteral("hello there"));
        QTest::keyClick(&input, Qt::Key_Return);
        QCOMPARE(seenText, QStringLiteral("hello there"));
        QCOMPARE(input.text(), QString());
        QCOMPARE(input.history().lines(), QStringList{"hello there"});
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
