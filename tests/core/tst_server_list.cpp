/*
 * Checks how the server list file, one line with host, blank and port for each server, is read and
 * added to. The tests share one scratch file, which init removes before each test and data row, so
 * a row that writes nothing starts without a file. Reading is judged by the host names in file
 * order, appending by the raw bytes left behind, because line ends matter there. A last pair of
 * tests reads back what was appended and shows that text with line breaks is refused.
 */
#include "core/ServerList.h"

#include <QFile>
#include <QTemporaryDir>
#include "tests/support/ScratchFile.h"

#include <QTest>

class TestServerList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void read_data();
    void read();
    void readMissingFile();
    void append_data();
    void append();
    void appendThenRead();
    void appendRefusesLineBreaks();

private:
    void writeFixture(const QByteArray &bytes);
    QByteArray contents() const;

    ScratchFile m_file{QStringLiteral("servers.ini")};
};

void TestServerList::init()
{
    QVERIFY(m_file.isValid());
    m_file.remove();
}

void TestServerList::writeFixture(const QByteArray &bytes)
{
    m_file.write(bytes);
}

QByteArray TestServerList::contents() const
{
    return m_file.contents();
}

void TestServerList::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("hosts");
    QTest::newRow("one line") << QByteArray("irc.libera.chat 6667\r\n") << QStringList{"irc.libera.chat"};
    QTest::newRow("three lines") << QByteArray("a.net 6667\r\nb.org 6668\r\nc.com 6669\r\n")
                                 << QStringList{"a.net", "b.org", "c.com"};
    // An empty line gives an empty name, so positions in the result match lines of the file: c.com
    // on the third line stays at index 2.
    QTest::newRow("empty line kept") << QByteArray("a.net 6667\r\n\r\nc.com 6669\r\n") << QStringList{"a.net", "", "c.com"};
    QTest::newRow("port 7000 not shown") << QByteArray("irc.example.org 7000\r\n") << QStringList{"irc.example.org"};
    QTest::newRow("lf line ends") << QByteArray("a.net 1\nb.org 2\n") << QStringList{"a.net", "b.org"};
    QTest::newRow("no final line end") << QByteArray("a.net 1\r\nb.org 2") << QStringList{"a.net", "b.org"};
    QTest::newRow("no blank: whole line") << QByteArray("hostonly\r\n") << QStringList{"hostonly"};
    QTest::newRow("text before the first blank") << QByteArray("a.net 6667 extra words\r\n") << QStringList{"a.net"};
    // The host ends at the first blank, and here that is the first character, so nothing is left
    // of it.
    QTest::newRow("leading blank") << QByteArray(" a.net 6667\r\n") << QStringList{""};
    // The first line end closes a.net and the second closes an empty line. A final line end opens
    // no further entry, so the result has two names and not three.
    QTest::newRow("empty last line") << QByteArray("a.net 1\r\n\r\n") << QStringList{"a.net", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestServerList::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, hosts);
    writeFixture(file);
    QCOMPARE(ReadServerList(m_file.path()), hosts);
}

void TestServerList::readMissingFile()
{
    QCOMPARE(ReadServerList(m_file.path()), QStringList());
}

void TestServerList::append_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("created when missing") << QByteArray("<none>") << "irc.example.org" << "7000"
                                          << QByteArray("irc.example.org 7000\r\n");
    // Without the trimming, the leading blank would make the host read back as empty, as the row
    // with a leading blank in read_data shows.
    QTest::newRow("trimmed") << QByteArray("<none>") << "  irc.example.org \t" << " 6667 "
                             << QByteArray("irc.example.org 6667\r\n");
    QTest::newRow("appended after the others") << QByteArray("a.net 1\r\n") << "b.org" << "2"
                                               << QByteArray("a.net 1\r\nb.org 2\r\n");
    // The missing line end is added first; otherwise the two entries would run together as "a.net
    // 1b.org 2".
    QTest::newRow("last line without line end") << QByteArray("a.net 1") << "b.org" << "2"
                                                << QByteArray("a.net 1\r\nb.org 2\r\n");
    // The line already there keeps its bare line feed; only the new one gets CR LF.
    QTest::newRow("lf file") << QByteArray("a.net 1\n") << "b.org" << "2" << QByteArray("a.net 1\nb.org 2\r\n");
}

void TestServerList::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QByteArray, after);
    // For the marker no file is written, so AppendServer has to create it.
    if (before != "<none>")
        writeFixture(before);
    QVERIFY(AppendServer(m_file.path(), host, port));
    QCOMPARE(contents(), after);
}

void TestServerList::appendThenRead()
{
    QVERIFY(AppendServer(m_file.path(), QStringLiteral("irc.libera.chat"), QStringLiteral("6667")));
    QVERIFY(AppendServer(m_file.path(), QStringLiteral(" irc.example.org "), QStringLiteral("7000")));
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as one
    // between macro arguments.
    QCOMPARE(ReadServerList(m_file.path()), (QStringList{"irc.libera.chat", "irc.example.org"}));
}

void TestServerList::appendRefusesLineBreaks()
{
    writeFixture("a.net 1\r\n");
    // Written as given, this host would become two lines, with c.com as a server of its own. The
    // next call shows that a lone line feed in the port is refused too.
    QVERIFY(!AppendServer(m_file.path(), QStringLiteral("b.org\r\nc.com"), QStringLiteral("2")));
    QVERIFY(!AppendServer(m_file.path(), QStringLiteral("b.org"), QStringLiteral("2\n3")));
    // A refused call leaves the file byte for byte as it was.
    QCOMPARE(contents(), QByteArray("a.net 1\r\n"));
}

QTEST_GUILESS_MAIN(TestServerList)
#include "tst_server_list.moc"
