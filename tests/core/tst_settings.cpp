/*
 * Checks how settings travel between an ini file, the settings table and the properties of an
 * object. The parsing tests pin the text forms that count as a number or a yes/no. The file tests
 * write bytes to a scratch file, pass them through ReadSettings, LoadSettingsInto, WriteSettings
 * or CompleteSettingsFile, and compare the resulting values, properties or bytes. The table's
 * order runs through them: values are read, set and written in it. Older files are covered too,
 * with their PING key and their other colour numbering. The last test covers which folder the
 * settings file is looked for in.
 */
#include "core/ProgramDir.h"
#include "core/Settings.h"
#include "text/Palette.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "tests/support/ScratchFile.h"

#include <QTest>

// Records the order in which settings arrive as properties.
class PropertyRecorder : public QObject
{
public:
    // Property names in order of arrival. A property that is set again with a different value is
    // entered again, so comparing this list with the table also shows that nothing was set twice
    // along the way.
    QStringList order;

protected:
    // QObject sends this event from within setProperty when the name is not a declared property,
    // so the names are complete as soon as LoadSettingsInto returns, without an event loop. The
    // class declares no properties of its own; one declared here under a setting's name would send
    // no such event and would be missing from the list.
    bool event(QEvent *e) override
    {
        // The cast on the next line is valid only for this event type, so the check has to come
        // first.
        if (e->type() == QEvent::DynamicPropertyChange)
            order.append(QString::fromLatin1(static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName()));
        // Recording only listens in; the event still goes on to the base class for its normal
        // handling.
        return QObject::event(e);
    }
};

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", which supplies its rows. Renaming one of a pair without the other leaves the test
// without its rows, and its QFETCH then fails.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void integerText_data();
    void integerText();
    void yesNoText_data();
    void yesNoText();
    void tableOrder();
    void readAll();
    void missingAndBadValuesTakeDefaults();
    void loadIntoObject();
    void firstStart();
    void startCompletesAFileMissingKeys();
    void formerPingKeyIsStillRead_data();
    void formerPingKeyIsStillRead();
    void settingIsReadAsItsKeyAlone_data();
    void settingIsReadAsItsKeyAlone();
    void applyWritesInOrder();
    void applyWritesThePingReplyWhereItIsRead();
    void applyUnchecked();
    void oldColourNumbersKeepTheirLooks();
    void programDirectory();

private:
    QString write(const QByteArray &bytes);
    QByteArray contents() const;

    // Shared by the tests, which is why init() removes it each time. Tests that need a second path
    // ask for a sibling of it rather than building one by hand.
    ScratchFile m_file{QStringLiteral("tarvex2.ini")};
};

// Qt Test calls this before every test function and every data row, so no row sees what an earlier
// one wrote. Tests that begin with no file, such as applyWritesInOrder, depend on it.
void TestSettings::init()
{
    QVERIFY(m_file.isValid());
    m_file.remove();
}

// The returned path goes straight into an IniFile, so a test can write and open a file in one
// expression. The bytes are given raw, which lets tests choose line ends and UTF-8 sequences
// themselves.
QString TestSettings::write(const QByteArray &bytes)
{
    return m_file.write(bytes);
}

QByteArray TestSettings::contents() const
{
    return m_file.contents();
}

// Rows with "converts" false carry a value of 0 that integerText never compares. The accepted
// range is that of a 16-bit signed integer, and a half goes to the even neighbour.
void TestSettings::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("minus sign") << "-12" << true << -12;
    QTest::newRow("blanks around") << " 15 " << true << 15;
    // Halves go to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 lies
    // between 3 and 4 and gives 4. Only an exact half is treated so; 2.5000001 below gives 3.
    QTest::newRow("half down to even") << "2.5" << true << 2;
    QTest::newRow("half up to even") << "3.5" << true << 4;
    QTest::newRow("negative half to even") << "-2.5" << true << -2;
    QTest::newRow("negative half up") << "-3.5" << true << -4;
    QTest::newRow("zero point five") << "0.5" << true << 0;
    QTest::newRow("just above half") << "2.5000001" << true << 3;
    QTest::newRow("below half") << "2.4999" << true << 2;
    QTest::newRow("above half") << "2.6" << true << 3;
    QTest::newRow("no whole part") << ".7" << true << 1;
    QTest::newRow("no fraction digits") << "5." << true << 5;
    QTest::newRow("leading zeros") << "0000000000012" << true << 12;
    QTest::newRow("largest") << "32767" << true << 32767;
    QTest::newRow("smallest") << "-32768" << true << -32768;
    QTest::newRow("too large") << "32768" << false << 0;
    // The range is checked after rounding: 32767.5 goes to the even 32768, which is one too many.
    // A check of the whole part alone would let it through.
    QTest::newRow("rounds too large") << "32767.5" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("word") << "red" << false << 0;
    QTest::newRow("digits then word") << "12px" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("comma") << "1,5" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("point only") << "." << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
}

void TestSettings::integerText()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, value);
    const std::optional<int> result = ParseSettingInteger(text);
    QCOMPARE(result.has_value(), converts);
    // A refused text leaves the optional empty, and dereferencing that would be undefined, so the
    // value is compared only where one is expected.
    if (converts)
        QCOMPARE(*result, value);
}

// True and False count in any letter case, and a number counts as yes unless it is zero. Other
// words are refused, "yes" among them.
void TestSettings::yesNoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<bool>("value");
    QTest::newRow("True") << "True" << true << true;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("fAlSe") << "fAlSe" << true << false;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("7") << "7" << true << true;
    QTest::newRow("-1") << "-1" << true << true;
    QTest::newRow("0.0") << "0.0" << true << false;
    // Shows that the number is not rounded to an integer before the test for zero: 0.25 would
    // round to 0 and turn into a no.
    QTest::newRow("0.25") << "0.25" << true << true;
    // This is far above 32767, the most that ParseSettingInteger takes, so a yes/no value must not
    // be converted through that function.
    QTest::newRow("huge number") << "100000000000" << true << true;
    QTest::newRow("blanks around") << "  True " << true << true;
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("Truely") << "Truely" << false << false;
}

void TestSettings::yesNoText()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(bool, value);
    const std::optional<bool> result = ParseSettingYesNo(text);
    QCOMPARE(result.has_value(), converts);
    if (converts)
        QCOMPARE(*result, value);
}

// The order is a contract, not just a listing: ReadSettings returns values in it, LoadSettingsInto
// sets properties in it and WriteSettings writes keys in it. A new setting has to be added here
// and in readAll at the same position as in the table.
void TestSettings::tableOrder()
{
    const QStringList expected = {
        "Username", "RealName", "Email", "UserInfo", "PingReply", "Finger", "QuitMsg", "Retries", "NickName",
        "AltNickName", "HighLight", "NickCompletionSuffix", "DesktopNotifications", "TrayIcon", "Invisible", "IdentdName", "IdentdSystem", "DCC_AutoGet", "DCC_SaveDir",
        "DCC_ChunkSize", "DCC_TimeOut", "DCC_PortRange", "DCC_OfferAddress", "DCC_Passive", "DCC_SendLimit", "DCC_ReceiveLimit", "DCC_AutoAccept", "DCC_AutoAcceptMasks", "CLR_MODE", "CLR_KICK", "CLR_CTCP", "CLR_JOIN", "CLR_PART", "CLR_ACTION",
        "CLR_NICK", "CLR_NICKBACK", "CLR_TEXTBACK", "CLR_MESSAGE", "CLR_HIGHLIGHT", "CLR_NOTICE", "FontName",
        "FontSize", "FontBold", "ServerName", "ServerPort", "BOT_DisableDefaultOps", "ShowTimeStamps",
        "TimeStampFormat", "StripCodes", "ScrollbackLines", "LogEnabled", "LogFolder", "Theme",
        "ColourScheme", "WindowLayout", "InputHistoryLines", "HistoryLines", "TypingNotices"};
    QStringList properties;
    for (const SettingRow &row : SettingsTable())
        properties.append(row.property);
    QCOMPARE(properties, expected);
    // The port has a row but no key, so it is neither read from nor written to the file. The index
    // taken from the expected list fits the table because the comparison above has already
    // returned from the test if the two differ.
    QVERIFY(SettingsTable().at(expected.indexOf("ServerPort")).key.isEmpty());
}

// Section names are in mixed letter case and some values have blanks or quotes around them, to
// exercise the reader as well as the table. PALETTE=irc marks the colour numbers as the current
// numbering; without it MODECOLOR=1 would be read as 2. SERVERPORT is there to show that it is
// ignored.
static const QByteArray FullFile =
    "[client]\n"
    "USERNAME=tuser\nREALNAME= Tarv User \nEMAIL=t@example.org\nUSERINFO=\"  info  \"\nPINGREPLY=pong!\n"
    "FINGER=finger text\nQUIT=bye all\nRETRIES=2.5\nNICKNAME=Tarv\nALTNICKNAME=Tarv_\nHIGHLIGHT=tarv\n"
    "INVISIBLE=7\nSERVERNAME=irc.example.org\nSERVERPORT=7000\n"
    "[IDENTD]\nIDENTNAME=tid\nIDENTSYS=UNIX\n"
    "[DCC]\nDCCAUTOGET=true\nDCCSAVEDIR=/home/t/in\nDCCPACKETSIZE=2048\nDCCTIMEOUT=59\nDCCPORTRANGE=5000-5010\n"
    "DCCOFFERADDRESS=198.51.100.2\nDCCPASSIVE=True\nDCCSENDLIMIT=250\nDCCRECEIVELIMIT=40000\nDCCAUTOACCEPT=True\n"
    "DCCAUTOACCEPTMASKS=alice!*@*.example.org bob\n"
    "[COLOR]\nPALETTE=irc\nMODECOLOR=1\nKICKCOLOR=2\nCTCPCOLOR=3\nJOINCOLOR=4\nPARTCOLOR=5\nACTIONCOLOR=6\nNICKCOLOR=7\n"
    "NICKBACKCOLOR=8\nTEXTBACKCOLOR=9\nMESSAGECOLOR=10\nHIGHLIGHTCOLOR=11\nNOTICECOLOR=3.5\n"
    "[Font]\nFontName=Liberation Mono\nFontSize=12\nFontBold=FALSE\n"
    "[BOT]\nBYPASSEXE=0\n"
    "[DISPLAY]\nTIMESTAMPS=False\nTIMESTAMPFORMAT=HH:mm:ss\nSTRIPCODES=1\nSCROLLBACK=250000\nLAYOUT=tabs\n"
    "[LOG]\nLOGGING=True\nLOGFOLDER=/home/t/logs\n";

// The expected list shows the conversions at work: RETRIES=2.5 gives 2, NOTICECOLOR=3.5 gives 4,
// INVISIBLE=7 gives true, and the blanks inside the quotes of USERINFO stay. ServerPort is 6667
// although the file says 7000, since its row has no key. The receive limit of 40000 and the
// scrollback of 250000 exceed the 32767 of ParseSettingInteger, so those rows need a wider
// conversion. Keys that FullFile lacks, such as the one for HistoryLines, still yield an entry.
void TestSettings::readAll()
{
    const QList<SettingValue> values = ReadSettings(IniFile(write(FullFile)));
    const QList<std::pair<QString, QVariant>> expected = {
        {"Username", "tuser"}, {"RealName", "Tarv User"}, {"Email", "t@example.org"}, {"UserInfo", "  info  "},
        {"PingReply", "pong!"}, {"Finger", "finger text"}, {"QuitMsg", "bye all"}, {"Retries", 2},
        {"NickName", "Tarv"}, {"AltNickName", "Tarv_"}, {"HighLight", "tarv"},
        {"NickCompletionSuffix", ""}, {"DesktopNotifications", true}, {"TrayIcon", true}, {"Invisible", true},
        {"IdentdName", "tid"}, {"IdentdSystem", "UNIX"}, {"DCC_AutoGet", true}, {"DCC_SaveDir", "/home/t/in"},
        {"DCC_ChunkSize", 2048}, {"DCC_TimeOut", 59}, {"DCC_PortRange", "5000-5010"},
        {"DCC_OfferAddress", "198.51.100.2"}, {"DCC_Passive", true}, {"DCC_SendLimit", 250},
        {"DCC_ReceiveLimit", 40000}, {"DCC_AutoAccept", true}, {"DCC_AutoAcceptMasks", "alice!*@*.example.org bob"},
        {"CLR_MODE", 1}, {"CLR_KICK", 2}, {"CLR_CTCP", 3},
        {"CLR_JOIN", 4}, {"CLR_PART", 5}, {"CLR_ACTION", 6}, {"CLR_NICK", 7}, {"CLR_NICKBACK", 8},
        {"CLR_TEXTBACK", 9}, {"CLR_MESSAGE", 10}, {"CLR_HIGHLIGHT", 11}, {"CLR_NOTICE", 4},
        {"FontName", "Liberation Mono"}, {"FontSize", 12}, {"FontBold", false}, {"ServerName", "irc.example.org"},
        {"ServerPort", 6667}, {"BOT_DisableDefaultOps", false}, {"ShowTimeStamps", false},
        {"TimeStampFormat", "HH:mm:ss"}, {"StripCodes", true}, {"ScrollbackLines", 250000}, {"LogEnabled", true},
        {"LogFolder", "/home/t/logs"}, {"Theme", ""}, {"ColourScheme", ""}, {"WindowLayout", "tabs"},
        {"InputHistoryLines", 10}, {"HistoryLines", 50}, {"TypingNotices", true}};
    QCOMPARE(values.size(), expected.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        QCOMPARE(values.at(i).property, expected.at(i).first);
        // The value's type matters too: the client manager's properties are QString, int and bool.
        QCOMPARE(values.at(i).value.metaType(), expected.at(i).second.metaType());
        QCOMPARE(values.at(i).value, expected.at(i).second);
    }
}

// Two sources must give the same result: a file that does not exist, and one whose values are
// words where numbers belong or numbers outside the range. Neither may shorten the list, because
// callers can match values to table rows by position.
void TestSettings::missingAndBadValuesTakeDefaults()
{
    const QList<SettingValue> fromNothing = ReadSettings(IniFile(m_file.sibling(QStringLiteral("none.ini"))));
    const QList<SettingValue> fromBad =
        ReadSettings(IniFile(write("[CLIENT]\nRETRIES=many\nINVISIBLE=maybe\n[COLOR]\nMODECOLOR=red\n"
                                       "[DCC]\nDCCSENDLIMIT=2000000\nDCCRECEIVELIMIT=-1\n"
                                       "[DISPLAY]\nSCROLLBACK=-5\n")));
    for (const QList<SettingValue> &values : {fromNothing, fromBad}) {
        QCOMPARE(values.size(), SettingsTable().size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            const SettingRow &row = SettingsTable().at(i);
            // A missing text reads as an empty string, not as the row's default; only numbers and
            // yes/no values fall back to the default. Default texts reach a user by being written
            // to the file, which CompleteSettingsFile does.
            const QVariant expected = row.kind == SettingKind::Text ? QVariant(QString()) : row.defaultValue;
            QVERIFY2(values.at(i).value == expected, qPrintable(row.property));
        }
    }
}

// An object receives one property for each table row, the keyless ServerPort included, in the
// table's order. The three values read back cover a text, a number and a yes/no.
void TestSettings::loadIntoObject()
{
    PropertyRecorder client;
    LoadSettingsInto(&client, IniFile(write(FullFile)));
    QStringList expected;
    for (const SettingRow &row : SettingsTable())
        expected.append(row.property);
    QCOMPARE(client.order, expected);
    QCOMPARE(client.property("NickName").toString(), QStringLiteral("Tarv"));
    QCOMPARE(client.property("ServerPort").toInt(), 6667);
    QCOMPARE(client.property("DCC_AutoGet").toBool(), true);
}

// Starts from a path with no settings file and checks that the defaults written there are usable
// as they are. Text defaults that depend on the login name are checked for their form only, since
// they differ from one machine to another.
void TestSettings::firstStart()
{
    const QString path = m_file.sibling(QStringLiteral("fresh/tarvex2.ini"));
    QVERIFY(CompleteSettingsFile(path));
    const IniFile ini(path);

    // Every row the reader needs is in the file and converts without a fallback.
    for (const SettingRow &row : SettingsTable()) {
        if (row.key.isEmpty())
            continue;
        // An absent key and an empty value both read as an empty text, so the next check looks for
        // the key by name. An empty default is allowed, but its key has to be in the file.
        const QString text = ini.read(row.section, row.key);
        QVERIFY2(ini.keys(row.section).contains(row.key, Qt::CaseInsensitive), qPrintable(row.key));
        if (row.kind == SettingKind::Integer)
            QVERIFY2(ParseSettingInteger(text).has_value(), qPrintable(row.key));
        if (row.kind == SettingKind::YesNo)
            QVERIFY2(ParseSettingYesNo(text).has_value(), qPrintable(row.key));
    }

    QMap<QString, QVariant> values;
    for (const SettingValue &setting : ReadSettings(ini))
        values.insert(setting.property, setting.value);
    // The first character may not be a digit or a hyphen, though both may follow later. The
    // default nick is made from the login name, which can begin with either.
    const QRegularExpression validNick(QStringLiteral("^[A-Za-z\\[\\]\\\\`_^{|}][A-Za-z0-9\\[\\]\\\\`_^{|}-]*$"));
    QVERIFY2(validNick.match(values["NickName"].toString()).hasMatch(), qPrintable(values["NickName"].toString()));
    QVERIFY(!values["Username"].toString().isEmpty());
    QVERIFY(!values["HighLight"].toString().isEmpty()); // an empty word would highlight every message
    QCOMPARE(values["ServerName"].toString(), QStringLiteral("irc.libera.chat"));
    QCOMPARE(values["CLR_TEXTBACK"].toInt(), 0);   // white
    QCOMPARE(values["CLR_NICKBACK"].toInt(), 0);
    QCOMPARE(values["CLR_MESSAGE"].toInt(), 1);    // black
    for (const char *colour : {"CLR_MESSAGE", "CLR_MODE", "CLR_KICK", "CLR_CTCP", "CLR_JOIN", "CLR_PART", "CLR_ACTION",
                               "CLR_NICK", "CLR_HIGHLIGHT", "CLR_NOTICE"}) {
        const int index = values[QLatin1String(colour)].toInt();
        // No white, yellow, light green, cyan or light grey text on white.
        QVERIFY2(index >= 1 && index <= 14 && index != 8 && index != 9 && index != 11, colour);
    }
    QCOMPARE(values["FontName"].toString(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(values["FontSize"].toInt(), 10);
    QVERIFY(values["DCC_TimeOut"].toInt() > 0 && values["DCC_TimeOut"].toInt() < 60);
    QVERIFY(values["Retries"].toInt() > 0);
}

void TestSettings::startCompletesAFileMissingKeys()
{
    // The odd spacing is deliberate: a comment, a blank line, an unknown section, and a value with
    // trailing blanks that a parse and rewrite of the file would be likely to lose.
    const QByteArray handMade = "; edited by hand\r\n[CLIENT]\r\nNICKNAME=Mine\r\nRETRIES=\r\n\r\n[EXTRA]\r\nKEEP = this  \r\n";
    write(handMade);
    QVERIFY(CompleteSettingsFile(m_file.path()));
    const QByteArray completed = contents();
    // Everything that was there stays byte for byte, in its place; only key lines are added.
    QStringList before = QString::fromLatin1(handMade).split(QStringLiteral("\r\n"));
    QStringList after = QString::fromLatin1(completed).split(QStringLiteral("\r\n"));
    for (const QString &line : std::as_const(before)) {
        const qsizetype at = after.indexOf(line);
        QVERIFY2(at >= 0, qPrintable(line));
        // Dropping everything up to the match forces the next line to be found further down, so
        // the loop checks order as well as presence. It also makes repeated lines, such as the
        // empty ones, each need a match of their own.
        after.remove(0, at + 1);
    }
    const IniFile ini(m_file.path());
    for (const SettingRow &row : SettingsTable())
        if (!row.key.isEmpty())
            QVERIFY2(ini.keys(row.section).contains(row.key, Qt::CaseInsensitive), qPrintable(row.key));
    QCOMPARE(ini.read(QStringLiteral("CLIENT"), QStringLiteral("NICKNAME")), QStringLiteral("Mine"));
    QCOMPARE(ini.read(QStringLiteral("CLIENT"), QStringLiteral("RETRIES")), QString());   // present, so kept
    // A blank line ended by LF alone would show up as two LF in a row; with CR LF there is a CR
    // between them.
    QVERIFY(!completed.contains("\n\n"));   // the file's CR LF line ends for the new lines too

    QVERIFY(CompleteSettingsFile(m_file.path()));   // complete: nothing more is written
    QCOMPARE(contents(), completed);
}

// A PING with a value wins over PINGREPLY, because the first start may have written a PINGREPLY
// default beside the user's own PING text. An empty PING does not count and leaves the choice to
// PINGREPLY.
void TestSettings::formerPingKeyIsStillRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reply");
    QTest::newRow("an older Setup's PING beside the first start's PINGREPLY")
        << QByteArray("[CLIENT]\nPINGREPLY=PONG\nPING=my own\n") << "my own";
    QTest::newRow("PING alone") << QByteArray("[CLIENT]\nPING=my own\n") << "my own";
    QTest::newRow("PINGREPLY alone") << QByteArray("[CLIENT]\nPINGREPLY=edited\n") << "edited";
    QTest::newRow("an empty PING is no value") << QByteArray("[CLIENT]\nPING=\nPINGREPLY=edited\n") << "edited";
}

void TestSettings::formerPingKeyIsStillRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reply);
    QObject client;
    LoadSettingsInto(&client, IniFile(write(file)));
    QCOMPARE(client.property("PingReply").toString(), reply);
}

// The settings come from one read of the file; each must be what reading its key alone gives.
void TestSettings::settingIsReadAsItsKeyAlone_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("quit");
    // Has to be longer than IniFile::MaxValueLength, or the row on cutting would have nothing to
    // cut.
    const QByteArray longText(300, 'q');
    QTest::newRow("the first of a key twice in a block") << QByteArray("[CLIENT]\nQUIT=one\nQUIT=two\n") << "one";
    QTest::newRow("the first block of a section twice")
        << QByteArray("[CLIENT]\nQUIT=one\n[DCC]\n[CLIENT]\nQUIT=two\n") << "one";
    // The search goes on past the first CLIENT block, which has no QUIT, and must not pick up the
    // key of the same name in DCC on the way.
    QTest::newRow("a key in the second block of a section")
        << QByteArray("[CLIENT]\nNICKNAME=n\n[DCC]\nQUIT=dcc\n[client]\nQUIT=two\n") << "two";
    QTest::newRow("section and key in any letter case") << QByteArray("[Client]\nquit=lower\n") << "lower";
    QTest::newRow("blanks and one pair of quotes") << QByteArray("[CLIENT]\n QUIT =  \"  bye \"  \n") << "  bye ";
    QTest::newRow("a key before any section is no key") << QByteArray("QUIT=early\n[CLIENT]\n") << "";
    QTest::newRow("a long value is cut") << QByteArray("[CLIENT]\nQUIT=" + longText + "\n")
                                         << QString(IniFile::MaxValueLength, QLatin1Char('q'));
    // The text is one short of the limit and is followed by a character of four UTF-8 bytes. Only
    // a part of it would fit, so it is dropped whole and the result is one shorter than the limit.
    QTest::newRow("a cut never halves a character")
        << QByteArray("[CLIENT]\nQUIT=" + QByteArray(IniFile::MaxValueLength - 1, 'q') + "\xF0\x9F\x98\x80\n")
        << QString(IniFile::MaxValueLength - 1, QLatin1Char('q'));
}

// Reads the same file by two routes, the whole table through LoadSettingsInto and the single key
// through IniFile::read. A change to the rules for duplicates, quotes or length has to be made in
// both.
void TestSettings::settingIsReadAsItsKeyAlone()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, quit);
    const IniFile ini(write(file));
    QObject client;
    LoadSettingsInto(&client, ini);
    QCOMPARE(client.property("QuitMsg").toString(), quit);
    QCOMPARE(ini.read(QStringLiteral("CLIENT"), QStringLiteral("QUIT")), quit);
}

void TestSettings::applyWritesInOrder()
{
    // Values in any order are written in the table's order, each under its own key.
    IniFile ini(m_file.path());
    // ServerPort has no key, so it adds nothing to the file, and the call still reports success.
    QVERIFY(WriteSettings(ini, {{"DCC_AutoGet", true}, {"NickName", "t18"}, {"CLR_KICK", 7}, {"Username", "t1"},
                                {"ServerPort", 7000}}));
    // USERNAME comes before NICKNAME although it was passed later. Writing a colour also adds
    // PALETTE=irc, so that the 7 is read back in the current numbering.
    QCOMPARE(contents(), QByteArray("[CLIENT]\nUSERNAME=t1\nNICKNAME=t18\n\n[DCC]\nDCCAUTOGET=True\n\n"
                                    "[COLOR]\nKICKCOLOR=7\nPALETTE=irc\n"));
    QVERIFY(WriteSettings(ini, {{"DCC_AutoGet", false}}));
    QCOMPARE(ini.read(QStringLiteral("DCC"), QStringLiteral("DCCAUTOGET")), QStringLiteral("False"));
}

void TestSettings::applyWritesThePingReplyWhereItIsRead()
{
    IniFile ini(write("[CLIENT]\nPINGREPLY=from the file\nPING=an older edit\n[DCC]\nDCCSAVEDIR=/keep\n[FONT]\nFONTNAME=Keep Sans\n"));
    // The write has to remove PING as well as set PINGREPLY. A PING with a value wins on reading,
    // so if it stayed, the next start would bring back "an older edit". The settings that are not
    // passed must keep their values.
    QVERIFY(WriteSettings(ini, {{"PingReply", "a new ping reply"}, {"DCC_AutoGet", true}}));
    QMap<QString, QVariant> values;
    for (const SettingValue &setting : ReadSettings(ini))
        values.insert(setting.property, setting.value);
    QCOMPARE(values["PingReply"].toString(), QStringLiteral("a new ping reply"));
    QVERIFY(!ini.keys(QStringLiteral("CLIENT")).contains(QStringLiteral("PING"))); // the older key is gone
    QCOMPARE(values["DCC_SaveDir"].toString(), QStringLiteral("/keep"));
    QCOMPARE(values["FontName"].toString(), QStringLiteral("Keep Sans"));
    QCOMPARE(values["DCC_AutoGet"].toBool(), true); // "True" reads back as yes
}

void TestSettings::applyUnchecked()
{
    // A hand-edited value outside its range reads as the default.
    IniFile ini(write("[COLOR]\nMODECOLOR=red\nKICKCOLOR=99\n"));
    QMap<QString, QVariant> values;
    for (const SettingValue &setting : ReadSettings(ini))
        values.insert(setting.property, setting.value);
    // Compared with SettingDefault rather than with a number, so the test still holds when a
    // default in the table changes. One value is a number out of range, the other no number at
    // all.
    QCOMPARE(values["CLR_KICK"], SettingDefault(u"CLR_KICK"));
    QCOMPARE(values["CLR_MODE"], SettingDefault(u"CLR_MODE"));
}

// A file from before the colour settings took the colour code's numbers (0 black, 12 red, 15
// white) keeps its colours: read in the old numbering, and rewritten once in the new one.
void TestSettings::oldColourNumbersKeepTheirLooks()
{
    // Reads the file anew on each call, so the same lambda shows the colours before and after a
    // write. Colours that are missing from the file appear with their defaults and must stay the
    // same too.
    const auto colours = [](const IniFile &ini) {
        QMap<QString, QVariant> values;
        for (const SettingValue &setting : ReadSettings(ini))
            if (setting.property.startsWith(u"CLR_"))
                values.insert(setting.property, setting.value);
        return values;
    };
    IniFile ini(write("[COLOR]\nMESSAGECOLOR=0\nHIGHLIGHTCOLOR=12\nTEXTBACKCOLOR=15\nNOTICECOLOR=1\n"));
    const QMap<QString, QVariant> before = colours(ini);
    QCOMPARE(PaletteColour(before["CLR_MESSAGE"].toInt()), QColor(0, 0, 0));
    QCOMPARE(PaletteColour(before["CLR_HIGHLIGHT"].toInt()), QColor(255, 0, 0));
    QCOMPARE(PaletteColour(before["CLR_TEXTBACK"].toInt()), QColor(255, 255, 255));
    QCOMPARE(before["CLR_NOTICE"], QVariant(2));   // navy

    // Writing one colour rewrites the others in the new numbering, once.
    QVERIFY(WriteSettings(ini, {{"CLR_KICK", 7}}));
    QCOMPARE(ini.read(QStringLiteral("COLOR"), QStringLiteral("MESSAGECOLOR")), QStringLiteral("1"));
    QCOMPARE(ini.read(QStringLiteral("COLOR"), QStringLiteral("KICKCOLOR")), QStringLiteral("7"));
    QMap<QString, QVariant> expected = before;
    expected["CLR_KICK"] = 7;
    QCOMPARE(colours(ini), expected);
    // A second write must not convert again. The black now stored as 1 would be taken for an old
    // number and become 2, which is navy; the PALETTE key written with the first conversion
    // prevents that.
    QVERIFY(WriteSettings(ini, {{"CLR_KICK", 7}}));
    QCOMPARE(colours(ini), expected);

    // A start completing an old file converts it as well.
    IniFile old(write("[COLOR]\nHIGHLIGHTCOLOR=12\n"));
    QVERIFY(CompleteSettingsFile(old.path()));
    // The IniFile was made before CompleteSettingsFile changed the file by its path, so this read
    // must see the new contents: the old red, 12, is now 4.
    QCOMPARE(old.read(QStringLiteral("COLOR"), QStringLiteral("HIGHLIGHTCOLOR")), QStringLiteral("4"));
    QCOMPARE(colours(old)["CLR_HIGHLIGHT"], QVariant(4));
}

void TestSettings::programDirectory()
{
    const QString home = m_file.sibling(QStringLiteral("home/of/tarvex"));
    // With this variable set, its folder is the program directory, and asking for the directory
    // also creates it, as the exists() check below shows.
    qputenv("TARVEX_HOME", home.toUtf8());
    QCOMPARE(ProgramDirectory(), QDir(home).absolutePath());
    QVERIFY(QDir(home).exists());
    QCOMPARE(ProgramFile(SettingsFileName()), QDir(home).filePath(QStringLiteral("tarvex2.ini")));
    IniFile(ProgramFile(SettingsFileName())).write(QStringLiteral("CLIENT"), QStringLiteral("NICKNAME"), QStringLiteral("Here"));
    // ReadIni is given no path and finds the settings file through the program directory, so it
    // has to run while TARVEX_HOME is still set.
    QCOMPARE(ReadIni(QStringLiteral("client"), QStringLiteral("nickname")), QStringLiteral("Here"));

    // The variable belongs to the whole process, so it must be removed before the folder of the
    // executable can be seen as the fallback.
    qunsetenv("TARVEX_HOME");
    // The test's own folder is writable, so it is the program directory.
    QCOMPARE(ProgramDirectory(), QCoreApplication::applicationDirPath());
    QCOMPARE(ProgramFile(ServerListFileName()), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("servers.ini")));
}

// Creates a QCoreApplication and no GUI application, so the tests run without a display.
// applicationDirPath() in programDirectory needs that application object.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
