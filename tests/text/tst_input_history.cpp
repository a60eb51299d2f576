/*
 * Checks the line history behind the Up and Down keys. The order() test plays a list of key steps
 * against one InputHistory and a string that stands for the input line, checking the string after
 * each Up or Down. The other tests check how many lines are kept, which ones go first, and that a
 * change of capacity ends the browsing.
 */
#include "text/InputHistory.h"

#include <QTest>

// Keys of an input line: "U" Up (older), "D" Down (newer), "E:x" Enter with the text x,
// "T:x" the user types x (the input holds x). Each key step checks what the input shows.
struct Step
{
    QString key;
    QString shows;
};
// Needed for using the list as a data column; it has to stand after the full definition of Step.
Q_DECLARE_METATYPE(QList<Step>)

class TestInputHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order_data();
    void order();
    void keepsTheNewestLines();
    void smallerCapacityDropsTheOldest();
};

namespace {
// The empty second member is never compared, since order() goes on to the next step after an
// Enter.
QList<Step> Entered(const QStringList &lines)
{
    QList<Step> steps;
    for (const QString &line : lines)
        steps.append({QStringLiteral("E:") + line, QString()});
    return steps;
}
} // namespace

void TestInputHistory::order_data()
{
    QTest::addColumn<QList<Step>>("steps");
    // The second "A" comes from an Up at the oldest line, which returns nothing and leaves the
    // input as it was.
    QTest::newRow("Up walks back from the newest")
        << Entered({"A", "B", "C"}) + QList<Step>{{"U", "C"}, {"U", "B"}, {"U", "A"}, {"U", "A"}};
    QTest::newRow("Down walks forward and back to an empty line")
        << Entered({"A", "B", "C"}) + QList<Step>{{"U", "C"}, {"U", "B"}, {"U", "A"}, {"D", "B"}, {"D", "C"},
                                                  {"D", ""}, {"D", ""}};
    QTest::newRow("the line being typed comes back")
        << Entered({"A", "B"}) + QList<Step>{{"T:half typ", ""}, {"U", "B"}, {"U", "A"}, {"D", "B"},
                                             {"D", "half typ"}};
    QTest::newRow("Up four times gives the fourth newest")
        << Entered({"1", "2", "3", "4", "5"}) + QList<Step>{{"U", "5"}, {"U", "4"}, {"U", "3"}, {"U", "2"}};
    QTest::newRow("Enter ends the browsing")
        << Entered({"A", "B", "C"}) + QList<Step>{{"U", "C"}, {"U", "B"}, {"E:B again", ""}, {"U", "B again"},
                                                  {"U", "C"}};
    QTest::newRow("nothing stored: the keys change nothing")
        << QList<Step>{{"T:typed", ""}, {"U", "typed"}, {"D", "typed"}};
    QTest::newRow("empty lines are not kept") << Entered({"A", "", "C"}) + QList<Step>{{"U", "C"}, {"U", "A"}};
    // The Down at the end gives the proof: with a single stored "A" it would return to the empty
    // line instead.
    QTest::newRow("repeats are kept") << Entered({"A", "A"}) + QList<Step>{{"U", "A"}, {"U", "A"}, {"D", "A"}};
}

void TestInputHistory::order()
{
    QFETCH(QList<Step>, steps);
    InputHistory history;
    QString input;   // what the input line shows
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        const QByteArray where = QByteArray::number(i) + ": " + step.key.toUtf8();
        if (step.key.startsWith(QLatin1String("E:"))) {
            history.add(step.key.mid(2));
            input.clear();
            continue;
        }
        if (step.key.startsWith(QLatin1String("T:"))) {
            input = step.key.mid(2);
            continue;
        }
        // Only older() is given the input, so that the line being typed can come back when Down
        // passes the newest entry.
        const std::optional<QString> shown = step.key == QLatin1String("U") ? history.older(input) : history.newer();
        // No value means that the key changes nothing, while an empty string is a real answer that
        // clears the input.
        if (shown)
            input = *shown;
        QVERIFY2(input == step.shows, where + " showed " + input.toUtf8());
    }
}

void TestInputHistory::keepsTheNewestLines()
{
    InputHistory history;
    QCOMPARE(history.capacity(), 10);
    for (int i = 1; i <= 11; ++i)
        history.add(QString::number(i));
    QCOMPARE(history.lines().size(), 10);
    // Eleven lines went in and ten stay, so Up gives 11 down to 2 and then nothing.
    for (int expected = 11; expected >= 2; --expected)
        QCOMPARE(history.older(QString()).value_or("none"), QString::number(expected));
    QVERIFY(!history.older(QString()));   // "1" went

    InputHistory longer(50);
    for (int i = 1; i <= 60; ++i)
        longer.add(QString::number(i));
    QCOMPARE(longer.lines().size(), 50);
    // Of 60 lines the last 50 remain, and lines() starts with the oldest of them, 11.
    QCOMPARE(longer.lines().first(), QStringLiteral("11"));
}

void TestInputHistory::smallerCapacityDropsTheOldest()
{
    InputHistory history(20);
    for (int i = 1; i <= 15; ++i)
        history.add(QString::number(i));
    // Starts browsing at "15". If setCapacity() kept the place, the next Up would give "14"
    // instead of "15" again.
    QVERIFY(history.older(QString()));
    history.setCapacity(3);   // browsing ends too
    QCOMPARE(history.lines(), (QStringList{"13", "14", "15"}));
    QCOMPARE(history.older(QString()).value_or("none"), QStringLiteral("15"));
    history.setCapacity(0);   // at least one line
    QCOMPARE(history.capacity(), 1);
}

QTEST_GUILESS_MAIN(TestInputHistory)
#include "tst_input_history.moc"
