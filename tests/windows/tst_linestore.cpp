// The compact line store: what goes in comes out, also where a line's time or colour does not
// fit its compact form.
#include "windows/LineStore.h"

#include <QTest>

class TestLineStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Lines of one block whose times lie far apart or go back, and more distinct colours than
    // an index holds: each line keeps its own.
    void keepsTimesAndColoursThatDoNotFit_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<int>("colours");
        const qint64 now = 1'800'000'000'000;
        const qint64 day = 24 * 3600 * 1000;
        QTest::newRow("close together") << QList<qint64>{now, now + 1, now + 60'000} << 3;
        QTest::newRow("weeks apart") << QList<qint64>{now, now + 60 * day, now + 61 * day, now + 1} << 4;
        QTest::newRow("clock set back") << QList<qint64>{now, now - 5000, now - day, now} << 2;
        QTest::newRow("before 1970") << QList<qint64>{-day, 0, day} << 1;
        QList<qint64> many;
        for (int i = 0; i < 70000; ++i)
            many.append(now + i);
        QTest::newRow("more colours than an index holds") << many << 70000;
    }

    void keepsTimesAndColoursThatDoNotFit()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(int, colours);
        LineStore store;
        const auto colourOf = [colours](int i) { return QRgb(0xff000000u | quint32(i % colours) * 97u); };
        for (int i = 0; i < times.size(); ++i)
            store.append(QStringLiteral("line %1").arg(i), {}, colourOf(i), i % 3, times[i]);
        QCOMPARE(store.size(), qint64(times.size()));
        for (int i = 0; i < times.size(); ++i) {
            const LineStore::Line line = store.line(i);
            QCOMPARE(line.text, QStringLiteral("line %1").arg(i));
            QCOMPARE(line.time, times[i]);
            QCOMPARE(store.time(i), times[i]);
            QCOMPARE(line.colour, colourOf(i));
            QCOMPARE(store.colour(i), colourOf(i));
            QCOMPARE(line.font, i % 3);
        }
    }

    // Runs and non-ASCII text stay with their lines, also past the oldest dropped ones.
    void keepsRunsAndTextPastDroppedLines()
    {
        LineStore store;
        for (int i = 0; i < 1000; ++i) {
            QList<StyleRun> runs;
            if (i % 7 == 0)
                runs = {StyleRun{0, 0xff0000, 0, 1}, StyleRun{2, 0, 0, 0}};
            store.append(QStringLiteral("zeile %1 \u00e4\u20ac").arg(i), runs, 0xff000000, 0, i * 1000);
        }
        store.keepNewest(300);
        QCOMPARE(store.first(), qint64(700));
        for (qint64 n = store.first(); n < store.end(); ++n) {
            const LineStore::Line line = store.line(n);
            QCOMPARE(line.text, QStringLiteral("zeile %1 \u00e4\u20ac").arg(n));
            QCOMPARE(line.runs.size(), n % 7 == 0 ? 2 : 0);
            QCOMPARE(line.time, n * 1000);
        }
    }

    // A coloured nick column is drawn as a run of its own before the text's runs, however the
    // lines of a block mix columns, runs and neither.
    void drawsTheNickColumnInItsColour_data()
    {
        QTest::addColumn<QList<StyleRun>>("runs");
        QTest::addColumn<QRgb>("columnColour");
        QTest::addColumn<QList<StyleRun>>("shown");
        const QRgb nick = 0xff2080c0;
        const StyleRun bold{8, 0, 0, StyleBold};
        QTest::newRow("plain text") << QList<StyleRun>{} << nick << QList<StyleRun>{{0, nick, 0, 0}, {7, 0, 0, 0}};
        QTest::newRow("runs after the column")
            << QList<StyleRun>{bold} << nick << QList<StyleRun>{{0, nick, 0, 0}, {7, 0, 0, 0}, bold};
        QTest::newRow("a run at the column")
            << QList<StyleRun>{{7, 0xffff0000, 0, 0}, bold} << nick
            << QList<StyleRun>{{0, nick, 0, 0}, {7, 0xffff0000, 0, 0}, bold};
        QTest::newRow("a run inside the column is covered")
            << QList<StyleRun>{{2, 0xffff0000, 0, 0}, bold} << nick
            << QList<StyleRun>{{0, nick, 0, 0}, {7, 0, 0, 0}, bold};
        QTest::newRow("a column without colour") << QList<StyleRun>{bold} << QRgb(0) << QList<StyleRun>{bold};
    }

    void drawsTheNickColumnInItsColour()
    {
        QFETCH(QList<StyleRun>, runs);
        QFETCH(QRgb, columnColour);
        QFETCH(QList<StyleRun>, shown);
        LineStore store;
        for (int i = 0; i < 600; ++i) {
            switch (i % 3) {
            case 0: store.append(u"<alice> hi there", runs, 0xff000000, 0, i, 7, columnColour); break;
            case 1: store.append(u"no column", {}, 0xff000000, 0, i); break;
            default: store.append(u"<bob> own runs", {StyleRun{6, 0, 0, StyleItalic}}, 0xff000000, 0, i, 5, 0xff00ff00); break;
            }
        }
        for (qint64 n = 0; n < store.end(); ++n) {
            const LineStore::Line line = store.line(n);
            if (n % 3 == 0) {
                QCOMPARE(line.runs, shown);
                QCOMPARE(line.column, 7);
            } else if (n % 3 == 1) {
                QVERIFY(line.runs.isEmpty());
            } else {
                QCOMPARE(line.runs, (QList<StyleRun>{{0, 0xff00ff00, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, StyleItalic}}));
            }
        }
    }

    // Each nick's column text is kept once, in its style; past as many styles as an index holds
    // the lines keep their columns themselves. Either way a line reads back whole.
    void keepsColumnsOfEveryNick_data()
    {
        QTest::addColumn<int>("nicks");
        QTest::newRow("a channel's nicks") << 40;
        QTest::newRow("more nicks than an index holds") << 70000;
    }

    void keepsColumnsOfEveryNick()
    {
        QFETCH(int, nicks);
        LineStore store;
        const auto textOf = [](int i) { return QStringLiteral("<n\u00e9ck%1> said %2").arg(i / 2).arg(i); };
        const auto columnOf = [](int i) { return int(QStringLiteral("<n\u00e9ck%1>").arg(i / 2).size()); };
        const int lines = 2 * nicks;
        for (int i = 0; i < lines; ++i)
            store.append(textOf(i), {}, 0xff000000, 0, i, columnOf(i), i % 3 ? 0xff00ff00 : 0);
        store.keepNewest(lines - 300);   // the oldest block goes
        for (qint64 n = store.first(); n < store.end(); ++n) {
            const int i = int(n);
            QCOMPARE(store.text(n), textOf(i));
            QVERIFY(store.textBytes(n) >= textOf(i).size());
            const LineStore::Line line = store.line(n);
            QCOMPARE(line.text, textOf(i));
            QCOMPARE(line.column, columnOf(i));
            QCOMPARE(line.runs.isEmpty(), i % 3 == 0);
        }
    }
};

QTEST_APPLESS_MAIN(TestLineStore)
#include "tst_linestore.moc"
