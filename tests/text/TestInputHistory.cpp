#include "text/InputHistory.h"

#include <QTest>

// Keys of an input line: "D" Down (Pop), "U" Up (UnPop), "E:x" Enter with the text x (Push).
// Each step checks what the input line shows and, where given, the cursor afterwards.
struct Step
{
    QString key;
    QString shows;
    int cursor = -1;
};
Q_DECLARE_METATYPE(QList<Step>)

class TestInputHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sequences_data();
    void sequences();
    void elevenLines();
    void newStackIsEmpty();
    void unsizedStackIsHarmless();
};

namespace {
QList<Step> Entered(const QStringList &lines)
{
    QList<Step> steps;
    for (const QString &line : lines)
        steps.append({QStringLiteral("E:") + line, QString()});
    return steps;
}
} // namespace

void TestInputHistory::sequences_data()
{
    QTest::addColumn<QList<Step>>("steps");

    QTest::newRow("worked sequence")
        << Entered({"A", "B", "C"}) + QList<Step>{{"D", "C", 2}, {"D", "B", 1}, {"D", "A", 1}, {"D", "A", 1},
                                                  {"U", "B", 2}, {"U", "C", 3}, {"U", "C", 3}, {"D", "C", 2}};
    QTest::newRow("new history") << QList<Step>{{"D", "", 0}, {"U", "", 1}, {"D", "", 1}};
    QTest::newRow("one line") << Entered({"A"}) + QList<Step>{{"D", "A", 1}, {"U", "A", 1}};
    QTest::newRow("D over B")
        << Entered({"A", "B", "C"})
               + QList<Step>{{"D", "C", 2}, {"D", "B", 1}, {"E:D", "", 2}, {"D", "D", 1}, {"D", "A", 1},
                             {"U", "D", 2}, {"U", "C", 3}};
    QTest::newRow("empty line blocks Up")
        << Entered({"A", "", "C"}) + QList<Step>{{"D", "C", 2}, {"D", "", 1}, {"D", "A", 1}, {"U", "A", 1},
                                                 {"U", "A", 1}};
    QTest::newRow("repeat stored") << Entered({"A", "A"}) + QList<Step>{{"D", "A", 1}, {"D", "A", 1}};
}

void TestInputHistory::sequences()
{
    QFETCH(QList<Step>, steps);
    InputHistory history;
    history.MallocStack(10);
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        const QByteArray where = QByteArray::number(i) + ": " + step.key.toUtf8();
        if (step.key.startsWith(QLatin1String("E:"))) {
            history.Push(step.key.mid(2));
        } else {
            const QString shown = step.key == QLatin1String("D") ? history.Pop() : history.UnPop();
            QVERIFY2(shown == step.shows, where + " showed " + shown.toUtf8());
        }
        if (step.cursor >= 0)
            QVERIFY2(history.cursor() == step.cursor, where + " cursor " + QByteArray::number(history.cursor()));
    }
}

void TestInputHistory::elevenLines()
{
    InputHistory history;
    history.MallocStack(10);
    for (int i = 1; i <= 11; ++i)
        history.Push(QString::number(i));
    QCOMPARE(history.cursor(), 10);
    QCOMPARE(history.entry(1), QStringLiteral("2"));
    QCOMPARE(history.entry(10), QStringLiteral("11"));
    for (int expected = 11; expected >= 2; --expected)
        QCOMPARE(history.Pop(), QString::number(expected));
    QCOMPARE(history.Pop(), QStringLiteral("2"));
    QCOMPARE(history.Pop(), QStringLiteral("2"));
    // Up climbs back to the newest and stays there.
    for (int expected = 3; expected <= 11; ++expected)
        QCOMPARE(history.UnPop(), QString::number(expected));
    QCOMPARE(history.UnPop(), QStringLiteral("11"));
    QCOMPARE(history.cursor(), 10);
}

void TestInputHistory::newStackIsEmpty()
{
    InputHistory history;
    history.MallocStack(10);
    QCOMPARE(history.capacity(), 10);
    QCOMPARE(history.cursor(), 0);
    for (int place = 1; place <= 10; ++place)
        QVERIFY(history.entry(place).isEmpty());
}

// Before MallocStack there are no places; nothing may crash or be stored.
void TestInputHistory::unsizedStackIsHarmless()
{
    InputHistory history;
    history.Push(QStringLiteral("lost"));
    QCOMPARE(history.Pop(), QString());
    QCOMPARE(history.UnPop(), QString());
    QCOMPARE(history.cursor(), 0);
    history.MallocStack(-3);
    QCOMPARE(history.capacity(), 0);
}

QTEST_GUILESS_MAIN(TestInputHistory)
#include "TestInputHistory.moc"
