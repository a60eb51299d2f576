// DCC queries that cannot be used: no question, one console line that names the sender and
// says what was wrong.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/WindowRegistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The data rows append this to their arguments, except the row with no arguments, because
// handleCtcp() gets the text with the closing marker still on it.
const QString M = QString(QChar(1));   // the CTCP marker
}

// The rows hold only the varying end of the expected line, and the test puts the common beginning
// in front. No server is started: the query goes straight into handleCtcp().
class TestDccQueries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void malformedQueryGivesOneLine_data()
    {
        QTest::addColumn<QString>("extras");
        QTest::addColumn<QString>("problem");
        QTest::newRow("port 70000") << "SEND f.txt 2130706433 70000 10" + M
                                    << "port 70000 is not a port number (0 to 65535)";
        QTest::newRow("negative port") << "CHAT chat 2130706433 -1" + M << "port -1 is not a port number (0 to 65535)";
        QTest::newRow("size -5") << "SEND f.txt 2130706433 5000 -5" + M << "size -5 is not a byte count";
        // Twenty nines exceed 2^64, about 1.8 * 10^19, so the number must be refused and not
        // wrapped into some smaller size.
        QTest::newRow("size beyond 64 bits") << "SEND f.txt 2130706433 5000 99999999999999999999" + M
                                             << "size 99999999999999999999 is not a byte count";
        QTest::newRow("no size") << "SEND f.txt 2130706433 5000" + M << "the SEND query ends too early";
        QTest::newRow("address no number") << "CHAT chat localhost 5000" + M
                                           << "the address \"localhost\" is not an IPv4 number";
        QTest::newRow("unterminated quote") << "SEND \"f g.txt 2130706433 5000 10" + M
                                            << "the quoted file name is not closed";
        QTest::newRow("port 0 without token") << "SEND f.txt 2130706433 0 10" + M << "port 0 without a token";
        QTest::newRow("resume position") << "RESUME f.txt 5000 x" + M << "position x is not a byte count";
        QTest::newRow("unknown type") << "TSEND f 5000 0" + M << "DCC TSEND is not supported";
        QTest::newRow("empty") << QString() << "the query is empty";
        // The \a in the port is a single control character. The console line must show a question
        // mark in its place, not the raw character.
        QTest::newRow("control characters shown harmless") << "SEND f.txt 2130706433 5\a000 10" + M
                                                            << "port 5?000 is not a port number (0 to 65535)";
    }

    void malformedQueryGivesOneLine()
    {
        QFETCH(QString, extras);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        ClientFixture f(folder.path(), ClientSettings({"DCC/DCCSAVEDIR=" + folder.filePath("downloads")}));
        f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "DCC", extras));
        QVERIFY(f.windows.questions.isEmpty());
        QVERIFY(f.client->dccWins()->isEmpty());
        // Comparing the whole list makes a second console line fail the test as well as a wrong
        // text.
        QCOMPARE(f.console().lines, QStringList{"* DCC: Ignored a malformed DCC query from mallory: " + problem});
    }
};

QTEST_MAIN(TestDccQueries)
#include "tst_dcc_queries.moc"
