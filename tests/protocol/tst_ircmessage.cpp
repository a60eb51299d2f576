// The IRC line parser: the public split vectors, tricky lines and arbitrary bytes.
#include "protocol/IrcMessage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using Tags = QMap<QString, QString>;

// Holds the parser to fixed expectations and to itself: the data tests give a line and the fields
// it must yield, and a parse through an IrcLineCache has to equal the parse without one. Qt Test
// calls each _data slot first and then its partner once per row, so the column names added there
// must match the names fetched in the test.
class TestIrcMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitVectors_data();
    void splitVectors();
    void trickyLines_data();
    void trickyLines();
    void hugeLine();
    void arbitraryBytes();
    void numeric_data();
    void numeric();
    void nickOf_data();
    void nickOf();
    void prefixParts_data();
    void prefixParts();
    void cacheKeepsLinesApart();

private:
    // Not a slot, so Qt Test does not run it by itself. It fetches from the current row, so it
    // works only when called from a test whose data has the five columns.
    static void compareParsed();
};

namespace {
// Every field of two parses, side by side.
QString fieldsOf(const IrcMessage &message)
{
    QStringList tags;
    for (auto tag = message.tags.cbegin(); tag != message.tags.cend(); ++tag)
        tags << tag.key() + u'=' + tag.value();
    // The parameter count is added because the join alone is ambiguous: no parameters and one
    // empty parameter both join to an empty string, but count 0 and 1.
    return QStringList({tags.join(u';'), message.prefix, message.nick, message.user, message.host, message.command,
                        message.params.join(u'|'), QString::number(message.params.size())})
        .join(u'\n');
}
} // namespace

void TestIrcMessage::splitVectors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("params");

    QFile file(QStringLiteral(TARVEX_TESTDATA "/irc/msg-split.json"));
    // A failed check returns from this function, so no rows are built from a file that did not
    // open.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QJsonArray vectors = QJsonDocument::fromJson(file.readAll()).array();
    // Malformed JSON gives a null document and so an empty array; this catches that case too,
    // which would otherwise leave the test without rows.
    QVERIFY(!vectors.isEmpty());
    int row = 0;
    for (const QJsonValue &value : vectors) {
        const QJsonObject vector = value.toObject();
        Tags tags;
        // A key missing from a vector reads as an empty object, string or list, the same as the
        // parser's result for a part the line does not have.
        const QJsonObject tagObject = vector.value(QLatin1String("tags")).toObject();
        for (auto it = tagObject.begin(); it != tagObject.end(); ++it)
            tags.insert(it.key(), it.value().toString());
        QStringList params;
        for (const QJsonValue &param : vector.value(QLatin1String("params")).toArray())
            params.append(param.toString());
        const QString input = vector.value(QLatin1String("input")).toString();
        // The running number, from 1, keeps row names distinct even if two vectors have the same
        // input.
        QTest::addRow("%d: %s", ++row, qPrintable(input))
            << input.toUtf8() << tags << vector.value(QLatin1String("source")).toString()
            << vector.value(QLatin1String("verb")).toString() << params;
    }
}

// The parse of the row's "input" against its "tags", "prefix", "command" and "params".
void TestIrcMessage::compareParsed()
{
    QFETCH(QByteArray, input);
    const IrcMessage message = IrcMessage::parse(input);
    // A failed comparison leaves the function here, so the cached parse is compared only with a
    // result that already matched the row.
    QTEST(message.tags, "tags");
    QTEST(message.prefix, "prefix");
    QTEST(message.command, "command");
    QTEST(message.params, "params");
    // Through a cache shared by every row (so rows meet each other's words), the same fields.
    static IrcLineCache cache;
    // The static cache belongs to this one function, so the rows of splitVectors and trickyLines
    // all go through the same one.
    IrcMessage cached = IrcMessage::parse(input, cache);
    QCOMPARE(fieldsOf(cached), fieldsOf(message));
    // Comes after the comparison: once handed back, the parameter list may be used for the next
    // row's line.
    cache.recycle(cached);
}

void TestIrcMessage::splitVectors()
{
    compareParsed();
}

void TestIrcMessage::trickyLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("params");

    QStringList many;
    QByteArray manyLine = "CMD";
    // Twenty middle parameters and one trailing make 21, more than the 15 of the classic protocol;
    // none may be cut off or folded into the last.
    for (int i = 1; i <= 20; ++i) {
        many << QString::number(i);
        manyLine += ' ' + QByteArray::number(i);
    }
    many << QStringLiteral("last one");
    manyLine += " :last one";

    QTest::newRow("tags with escapes and a prefix")
        << QByteArray("@k=a\\sb\\:c\\\\d;flag;+vendor/x=1 :n!u@h PRIVMSG #c :hi")
        << Tags{{"k", "a b;c\\d"}, {"flag", ""}, {"+vendor/x", "1"}} << "n!u@h" << "PRIVMSG"
        << QStringList{"#c", "hi"};
    QTest::newRow("no prefix, CR LF stripped") << QByteArray("PING :irc.example.net\r\n") << Tags{} << ""
                                               << "PING" << QStringList{"irc.example.net"};
    // Only the colon that opens the trailing parameter is removed. Later colons and the two blanks
    // at the end belong to the text.
    QTest::newRow("trailing with colons and blanks")
        << QByteArray(":n PRIVMSG #c :a : b ::c  ") << Tags{} << "n" << "PRIVMSG"
        << QStringList{"#c", "a : b ::c  "};
    QTest::newRow("many parameters") << manyLine << Tags{} << "" << "CMD" << many;
    // A lone colon still counts as a parameter, so the list has two entries and not one.
    QTest::newRow("empty trailing") << QByteArray(":n TOPIC #c :") << Tags{} << "n" << "TOPIC"
                                    << QStringList{"#c", ""};
    // Several blanks separate like one, and those at either end of the line make no empty
    // parameters.
    QTest::newRow("runs of blanks") << QByteArray("   :p   CMD   a   b   ") << Tags{} << "p" << "CMD"
                                    << QStringList{"a", "b"};
    // The length of 15 is given because the constructor would otherwise stop at the NUL and lose
    // it and the "b".
    QTest::newRow("NUL bytes kept as text") << QByteArray("PRIVMSG #c :a\0b", 15) << Tags{} << "" << "PRIVMSG"
                                            << QStringList{"#c", QString::fromLatin1("a\0b", 3)};
    // The byte e9 opens a three-byte UTF-8 sequence, but a blank follows, so the line is not valid
    // UTF-8 and its bytes are read as Latin-1.
    QTest::newRow("Latin-1 when not UTF-8") << QByteArray(":n PRIVMSG #c :caf\xe9 ol\xe9") << Tags{} << "n"
                                            << "PRIVMSG" << QStringList{"#c", QString::fromUtf8("café olé")};
    // The "e" is written \x65 because a hex escape takes in every hex digit that follows: \x9fe
    // would be one escape, not two characters.
    QTest::newRow("UTF-8") << QByteArray(":n\xc3\xa9 PRIVMSG #c :gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac")
                           << Tags{} << QString::fromUtf8("né") << "PRIVMSG"
                           << QStringList{"#c", QString::fromUtf8("grüße €")};
    // c0 af would be a slash spelled in two bytes, a form UTF-8 forbids, so both bytes stay as two
    // Latin-1 characters.
    QTest::newRow("overlong UTF-8 is Latin-1") << QByteArray("X :\xc0\xaf") << Tags{} << "" << "X"
                                               << QStringList{QString::fromLatin1("\xc0\xaf")};
    // ed a0 80 would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("UTF-8 surrogate is Latin-1") << QByteArray("X :\xed\xa0\x80") << Tags{} << "" << "X"
                                                << QStringList{QString::fromLatin1("\xed\xa0\x80")};
    // e2 82 are the first two of the euro sign's three bytes; the line ends before the third.
    QTest::newRow("truncated UTF-8 is Latin-1") << QByteArray("X :ab\xe2\x82") << Tags{} << "" << "X"
                                                << QStringList{QString::fromLatin1("ab\xe2\x82")};
    // This row and the next three have nothing to parse: every field comes back empty, which
    // callers must expect.
    QTest::newRow("empty line") << QByteArray() << Tags{} << "" << "" << QStringList{};
    QTest::newRow("blanks only") << QByteArray("   \r\n") << Tags{} << "" << "" << QStringList{};
    QTest::newRow("colon only") << QByteArray(":") << Tags{} << "" << "" << QStringList{};
    QTest::newRow("at only") << QByteArray("@") << Tags{} << "" << "" << QStringList{};
    // Of the four pieces between the semicolons only "a=" has a key; the two empty ones and "=x"
    // are skipped.
    QTest::newRow("empty tags and keys") << QByteArray("@;;=x;a= CMD") << Tags{{"a", ""}} << "" << "CMD"
                                         << QStringList{};
    QTest::newRow("prefix without command") << QByteArray(":only.prefix") << Tags{} << "only.prefix" << ""
                                            << QStringList{};
    // Each "::" is read by its place: the first is a prefix and loses one colon, the second is the
    // command and keeps both, the third is a trailing parameter and loses one.
    QTest::newRow("colons everywhere") << QByteArray(":: :: ::") << Tags{} << ":" << "::" << QStringList{":"};
    QTest::newRow("control bytes") << QByteArray("\x01\x02 \xff\xfe") << Tags{} << "" << "\x01\x02"
                                   << QStringList{QString::fromLatin1("\xff\xfe")};
}

void TestIrcMessage::trickyLines()
{
    compareParsed();
}

void TestIrcMessage::hugeLine()
{
    // 102,400 characters, far past the classic 512-byte line. The size check shows that nothing is
    // cut and that the CR LF is not counted as text.
    const QByteArray text(100 * 1024, 'x');
    const IrcMessage message = IrcMessage::parse(":n PRIVMSG #c :" + text + "\r\n");
    QCOMPARE(message.command, QStringLiteral("PRIVMSG"));
    QCOMPARE(message.params.size(), 2);
    QCOMPARE(message.params.at(1).size(), text.size());
}

// Whatever the bytes, the fields keep their shape: no blank in the prefix or the command, and
// only the last parameter may be empty, hold a blank or start with a colon.
void TestIrcMessage::arbitraryBytes()
{
    // The fixed seed makes each run produce the same lines, so a failure can be repeated.
    QRandomGenerator random(20261222);
    IrcLineCache cache;   // parses the same as without one, whatever meets in its slots
    // Mostly separators, so that random lines reach the splitting code often. c3 followed by a9 is
    // a valid UTF-8 pair, while ff never occurs in UTF-8, so both ways of decoding come up.
    const char alphabet[] = {' ', ':', '@', ';', '=', '\\', '\r', '\n', '\0', '\x01', 'a', 'B', '#', '\xc3', '\xa9', '\xff'};
    for (int round = 0; round < 20000; ++round) {
        // The upper bound is exclusive: lines are 1 to 79 bytes long.
        QByteArray line(random.bounded(1, 80), '\0');
        // About one byte in four is drawn from all 256 values, the rest from the alphabet.
        for (char &byte : line)
            byte = random.bounded(4) == 0 ? char(random.bounded(256)) : alphabet[random.bounded(int(sizeof alphabet))];
        const IrcMessage message = IrcMessage::parse(line);
        IrcMessage cached = IrcMessage::parse(line, cache);
        // The line is reported in hex because it may hold NUL and control bytes. With the two
        // parses equal, the checks below need only look at one.
        QVERIFY2(fieldsOf(cached) == fieldsOf(message), line.toHex().constData());
        cache.recycle(cached);
        QVERIFY2(!message.prefix.contains(QLatin1Char(' ')), line.toHex().constData());
        QVERIFY2(!message.command.contains(QLatin1Char(' ')), line.toHex().constData());
        // Stops before the last parameter, the one allowed to break the rule; with one parameter
        // or none there is nothing to check.
        for (qsizetype i = 0; i + 1 < message.params.size(); ++i) {
            const QString &param = message.params.at(i);
            QVERIFY2(!param.isEmpty() && !param.contains(QLatin1Char(' ')) && !param.startsWith(QLatin1Char(':')),
                     line.toHex().constData());
        }
    }
}

void TestIrcMessage::numeric_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("numeric");
    // Leading zeros are dropped: "001" is 1.
    QTest::newRow("welcome") << QByteArray(":s 001 me :Welcome") << 1;
    QTest::newRow("nick in use") << QByteArray(":s 433 * me :Nickname already in use") << 433;
    // Zero means "not a numeric". Here four digits, a word, and two digits with a letter all give
    // it, so only a command of exactly three digits counts.
    QTest::newRow("four digits") << QByteArray(":s 1234 me") << 0;
    QTest::newRow("word") << QByteArray(":s PRIVMSG me :x") << 0;
    QTest::newRow("digits and letter") << QByteArray(":s 12a me") << 0;
}

void TestIrcMessage::numeric()
{
    QFETCH(QByteArray, input);
    QTEST(IrcMessage::parse(input).numeric(), "numeric");
}

void TestIrcMessage::nickOf_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("nick");
    // nickOf() takes the bare prefix, without the line's leading colon, and keeps what stands
    // before the "!" or "@". With neither, as in a server name, the whole prefix is returned.
    QTest::newRow("full") << "nick!user@host" << "nick";
    QTest::newRow("nick and host") << "nick@host" << "nick";
    QTest::newRow("server") << "irc.example.net" << "irc.example.net";
    QTest::newRow("empty") << "" << "";
}

void TestIrcMessage::nickOf()
{
    QFETCH(QString, prefix);
    QTEST(IrcMessage::nickOf(prefix), "nick");
}

void TestIrcMessage::prefixParts_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("parts");   // nick|user|host
    QTest::newRow("full") << QByteArray(":nick!~user@host.example PRIVMSG #c :x") << "nick|~user|host.example";
    QTest::newRow("nick and host") << QByteArray(":nick@host NOTICE me :x") << "nick||host";
    QTest::newRow("server") << QByteArray(":irc.example.net 001 me :x") << "irc.example.net||";
    // Without an "@" the user is not reported: "nick!user" fills in only the nick.
    QTest::newRow("nick and user only") << QByteArray(":nick!user PRIVMSG me :x") << "nick||";
    QTest::newRow("at in the host: the last one splits") << QByteArray(":n!u@h@x PRIVMSG me :x") << "n|u@h|x";
    // With nothing before the "!" the user is left empty as well, while the host is still found.
    QTest::newRow("no nick") << QByteArray(":!u@h PRIVMSG me :x") << "||h";
    QTest::newRow("no prefix") << QByteArray("PING :x") << "||";
    QTest::newRow("Latin-1 line") << QByteArray(":n\xe9!u@h PRIVMSG #c :caf\xe9") << QString::fromUtf8("n\u00e9|u|h");
}

// The prefix's parts, parsed alone and through a cache (twice: decoded, then shared).
void TestIrcMessage::prefixParts()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, parts);
    const IrcMessage message = IrcMessage::parse(input);
    QCOMPARE(QStringList({message.nick, message.user, message.host}).join(u'|'), parts);
    IrcLineCache cache;
    for (int pass = 0; pass < 2; ++pass) {
        const IrcMessage cached = IrcMessage::parse(input, cache);
        QCOMPARE(QStringList({cached.nick, cached.user, cached.host}).join(u'|'), parts);
    }
}

// A handed-back parameter list serves the next line empty; a list still held elsewhere (a
// batch keeps its lines) is left alone; a word shared with an earlier line stays its own when
// that line's copy is changed.
void TestIrcMessage::cacheKeepsLinesApart()
{
    IrcLineCache cache;
    IrcMessage first = IrcMessage::parse(":a!u@h PRIVMSG #c :one two", cache);
    // The copy shares its data with first.params, so the list handed back on the next line still
    // has a second holder.
    const QStringList held = first.params;
    cache.recycle(first);
    // This line has no parameters, so any left over from the first one would show up here.
    IrcMessage second = IrcMessage::parse(":a!u@h PING", cache);
    QCOMPARE(second.params, QStringList());
    cache.recycle(second);
    IrcMessage third = IrcMessage::parse(":b!u@h PRIVMSG #c :three", cache);
    QCOMPARE(third.params, QStringList({"#c", "three"}));
    QCOMPARE(held, QStringList({"#c", "one two"}));
    QCOMPARE(third.nick, QStringLiteral("b"));

    // Both appends must change only third's own strings. Had they reached the cached words, the
    // fourth line would read "#cx" and "by".
    third.params[0].append(u'x');
    third.nick.append(u'y');
    const IrcMessage fourth = IrcMessage::parse(":b!u@h PRIVMSG #c :four", cache);
    QCOMPARE(fourth.params.at(0), QStringLiteral("#c"));
    QCOMPARE(fourth.nick, QStringLiteral("b"));
}

// Runs without an application object: parsing needs no event loop.
QTEST_APPLESS_MAIN(TestIrcMessage)
#include "tst_ircmessage.moc"
