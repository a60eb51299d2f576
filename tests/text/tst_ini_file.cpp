/*
 * Checks reading, writing, removing, batch changes and listing of an INI file against exact bytes
 * on disk. Most tests put a small file into a scratch folder through fixture(), run one IniFile
 * call on its path and compare the returned value or contents() with the bytes expected. All of
 * them share m_file, so init() removes the file left by the test or row before. Comparing whole
 * files shows that lines outside the change keep their blanks, comments, line ends and encoding.
 */
#include "text/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "tests/support/ScratchFile.h"

#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void read_data();
    void read();
    void readEncoding_data();
    void readEncoding();
    void readMissingFile();
    void write_data();
    void write();
    void writeCreatesFileAndFolder();
    void writeThenReadBack();
    void writeRefusesBadNames_data();
    void writeRefusesBadNames();
    void writeFailsWithoutDamage();
    void keysAndRemove();
    void applyWritesABatchInOneReplace();
    void applyWithABadChangeWritesNothing();
    void sectionsInFileOrderWithWholeValues();

private:
    QString fixture(const QByteArray &bytes);
    QByteArray contents() const;

    ScratchFile m_file{QStringLiteral("tarvex2.ini")};
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// file of another one. If a check fails here, the test itself does not run.
void TestIniFile::init()
{
    QVERIFY(m_file.isValid());
    m_file.remove();
}

// Writes the bytes as they are and hands back the path, so that the call can stand directly inside
// the IniFile constructor.
QString TestIniFile::fixture(const QByteArray &bytes)
{
    return m_file.write(bytes);
}

QByteArray TestIniFile::contents() const
{
    return m_file.contents();
}

// Holds the CLIENT section twice, the second time in lower case, and NICKNAME in three places, to
// show which line a lookup takes. The rows below expect the first matching line, while a key found
// only in the second block is still reached.
static const QByteArray Sample = "orphan=before any section\n"
                                 "[CLIENT]\n"
                                 "NICKNAME=Tarv\n"
                                 "  RealName   =   Some One   \n"
                                 "QUIT=\"  bye now  \"\n"
                                 "FINGER=\"half quoted\n"
                                 "USERINFO=\"\"\n"
                                 "EMAIL=\n"
                                 "HIGHLIGHT=a=b\n"
                                 "; NICKNAME=commented\n"
                                 "PINGREPLY=\"inner \"quotes\" kept\"\n"
                                 "\n"
                                 "[ Color ]\n"
                                 "modecolor=3\n"
                                 "NICKNAME=other section\n"
                                 "[client]\n"
                                 "ALTNICKNAME=second block\n"
                                 "NICKNAME=second block wins nothing\n";

void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << Sample << "CLIENT" << "NICKNAME" << "Tarv";
    QTest::newRow("blanks around key and value") << Sample << "CLIENT" << "REALNAME" << "Some One";
    QTest::newRow("quotes keep inner blanks") << Sample << "CLIENT" << "QUIT" << "  bye now  ";
    // Quotes come off only as a pair; a single one at the front belongs to the value.
    QTest::newRow("one quote is text") << Sample << "CLIENT" << "FINGER" << "\"half quoted";
    QTest::newRow("empty quotes") << Sample << "CLIENT" << "USERINFO" << "";
    QTest::newRow("empty value") << Sample << "CLIENT" << "EMAIL" << "";
    QTest::newRow("equals in value") << Sample << "CLIENT" << "HIGHLIGHT" << "a=b";
    // Only the outermost pair goes, so the quotes around the inner word remain.
    QTest::newRow("one pair stripped") << Sample << "CLIENT" << "PINGREPLY" << "inner \"quotes\" kept";
    QTest::newRow("lower-case section asked") << Sample << "client" << "nickname" << "Tarv";
    QTest::newRow("lower-case section in file") << Sample << "COLOR" << "MODECOLOR" << "3";
    QTest::newRow("key of another section") << Sample << "COLOR" << "NICKNAME" << "other section";
    QTest::newRow("second block of a section") << Sample << "CLIENT" << "ALTNICKNAME" << "second block";
    // An empty QString equals a null one in this comparison, so the rows for a missing key and for
    // an empty value expect the same and cannot tell the two apart.
    QTest::newRow("missing key") << Sample << "CLIENT" << "RETRIES" << "";
    QTest::newRow("missing section") << Sample << "DCC" << "DCCTIMEOUT" << "";
    // Asking for an empty section name must not reach the lines above the first header.
    QTest::newRow("line before any section") << Sample << "" << "orphan" << "";
    // A value is read up to 254 characters; the remaining 46 are dropped.
    QTest::newRow("300 characters") << ("[A]\nK=" + QByteArray(300, 'x') + "\n") << "A" << "K" << QString(254, 'x');
    // The quotes must come off before the cut. The raw value has 256 characters; cutting it to 254
    // first would leave the opening quote and 253 y.
    QTest::newRow("254 characters after quotes")
        << ("[A]\nK=\"" + QByteArray(254, 'y') + "\"\n") << "A" << "K" << QString(254, 'y');
    // The blank before the CR goes as well, so neither of them ends up in the value.
    QTest::newRow("crlf") << QByteArray("[A]\r\nK=v \r\nL=w\r\n") << "A" << "K" << "v";
    QTest::newRow("no final line end") << QByteArray("[A]\nK=last") << "A" << "K" << "last";
}

void TestIniFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(IniFile(fixture(file)).read(section, key), value);
}

void TestIniFile::readEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::newRow("utf-8") << QByteArray("[C]\nQUIT=Tsch\xC3\xBC\xC3\x9F\n") << QString::fromUtf8("Tschüß");
    // FC and DF do not form valid UTF-8 here, so the bytes are read as Latin-1, one character
    // each.
    QTest::newRow("latin-1") << QByteArray("[C]\nQUIT=Tsch\xFC\xDF\n") << QString::fromUtf8("Tschüß");
    // The mark stands right before the header; if it stayed in the text, the line would not begin
    // with '[' and the section would not be found.
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF[C]\nQUIT=\xE2\x82\xAC\n") << QString::fromUtf8("€");
    // The encoding is chosen for the whole file, not for each line. The lone E9 in the comment is
    // invalid UTF-8, so C3 A9 further down is read as two Latin-1 characters.
    QTest::newRow("latin-1 elsewhere in the file")
        << QByteArray("; caf\xE9\n[C]\nQUIT=caf\xC3\xA9\n") << QString::fromUtf8("cafÃ©");
}

void TestIniFile::readEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QCOMPARE(IniFile(fixture(file)).read(QStringLiteral("C"), QStringLiteral("QUIT")), value);
}

void TestIniFile::readMissingFile()
{
    // A file that does not exist reads like an empty one: no value, no keys.
    IniFile ini(m_file.sibling(QStringLiteral("nothing-here.ini")));
    QCOMPARE(ini.read(QStringLiteral("CLIENT"), QStringLiteral("NICKNAME")), QString());
    QVERIFY(ini.keys(QStringLiteral("CLIENT")).isEmpty());
}

void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray odd = "; my settings\n[CLIENT]\n  NickName = \"Old\"  \nQUIT=bye\n\n[COLOR]\nMODECOLOR=3\n";
    // The key keeps the spelling it has in the file, NickName, but the indent, the blanks around
    // the equals sign and the old quotes go with the old line.
    QTest::newRow("replace keeps every other line")
        << odd << "CLIENT" << "NICKNAME" << "New"
        << QByteArray("; my settings\n[CLIENT]\nNickName=New\nQUIT=bye\n\n[COLOR]\nMODECOLOR=3\n");
    // The new line goes behind QUIT and before the blank line that parts the sections. With no
    // line to take a spelling from, the key is written as the caller gave it.
    QTest::newRow("new key after the section's last key")
        << odd << "client" << "RETRIES" << "3"
        << QByteArray("; my settings\n[CLIENT]\n  NickName = \"Old\"  \nQUIT=bye\nRETRIES=3\n\n[COLOR]\nMODECOLOR=3\n");
    // One blank line is put before the new header; the row for the empty file shows that none is
    // written when nothing precedes it.
    QTest::newRow("new section at the end")
        << odd << "DCC" << "DCCTIMEOUT" << "30" << (odd + "\n[DCC]\nDCCTIMEOUT=30\n");
    QTest::newRow("key into last section") << odd << "COLOR" << "KICKCOLOR" << "4" << (odd + "KICKCOLOR=4\n");
    QTest::newRow("empty file") << QByteArray() << "A" << "K" << "v" << QByteArray("[A]\nK=v\n");
    QTest::newRow("crlf kept")
        << QByteArray("[A]\r\nK=old\r\n") << "A" << "L" << "new" << QByteArray("[A]\r\nK=old\r\nL=new\r\n");
    QTest::newRow("crlf replace") << QByteArray("[A]\r\nK=old\r\nM=1\r\n") << "A" << "K" << "new"
                                  << QByteArray("[A]\r\nK=new\r\nM=1\r\n");
    // The old last line first has to get its line end, or the new key would run on from it. CRLF
    // is taken over from the rest of the file.
    QTest::newRow("no final line end, new key")
        << QByteArray("[A]\r\nK=old") << "A" << "L" << "new" << QByteArray("[A]\r\nK=old\r\nL=new\r\n");
    // A replaced last line stays without a line end, as it was before.
    QTest::newRow("no final line end, replace")
        << QByteArray("[A]\nK=old") << "A" << "K" << "new" << QByteArray("[A]\nK=new");
    // With no key to follow, the new line goes straight below the header, still before the blank
    // line.
    QTest::newRow("section without keys")
        << QByteArray("[A]\n\n[B]\nX=1\n") << "A" << "K" << "v" << QByteArray("[A]\nK=v\n\n[B]\nX=1\n");
    QTest::newRow("latin-1 file stays latin-1")
        << QByteArray("; caf\xE9\n[A]\nK=old\n") << "A" << "K" << QString::fromUtf8("né")
        << QByteArray("; caf\xE9\n[A]\nK=n\xE9\n");
    // Latin-1 has no euro sign, so the whole file changes to UTF-8. The comment has to be
    // converted with it, E9 to C3 A9, because a file mixing both would be read wrongly.
    QTest::newRow("latin-1 file with a wider value becomes utf-8")
        << QByteArray("; caf\xE9\n[A]\nK=old\n") << "A" << "K" << QString::fromUtf8("€")
        << QByteArray("; caf\xC3\xA9\n[A]\nK=\xE2\x82\xAC\n");
    QTest::newRow("utf-8 bom kept") << QByteArray("\xEF\xBB\xBF[A]\nK=old\n") << "A" << "K" << QString::fromUtf8("ü")
                                    << QByteArray("\xEF\xBB\xBF[A]\nK=\xC3\xBC\n");
    // CR and LF turn into one blank each, which gives two after "one". Were they kept, the value
    // would open a section [B] with a key X of its own.
    QTest::newRow("line breaks in the value become blanks")
        << QByteArray("[A]\n") << "A" << "K" << "one\r\n[B]\nX=two" << QByteArray("[A]\nK=one  [B] X=two\n");
    // Reading takes the first of equal keys, so that is the one a write has to change for the new
    // value to be read back.
    QTest::newRow("first of two equal keys replaced")
        << QByteArray("[A]\nK=1\nk=2\n") << "A" << "k" << "9" << QByteArray("[A]\nK=9\nk=2\n");
}

void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    IniFile ini(fixture(before));
    QVERIFY(ini.write(section, key, value));
    QCOMPARE(contents(), after);
    // Nothing else may lie in the folder afterwards, such as a helper file from the replacing.
    QCOMPARE(QDir(m_file.folder()).entryList(QDir::Files), QStringList{QStringLiteral("tarvex2.ini")});
}

void TestIniFile::writeCreatesFileAndFolder()
{
    // Neither "new" nor "new/folder" exists yet; the first write has to create both.
    const QString path = m_file.sibling(QStringLiteral("new/folder/tarvex2.ini"));
    IniFile ini(path);
    QVERIFY(ini.write(QStringLiteral("CLIENT"), QStringLiteral("NICKNAME"), QStringLiteral("Tarv")));
    QVERIFY(ini.write(QStringLiteral("COLOR"), QStringLiteral("MODECOLOR"), QStringLiteral("3")));
    // CLIENT is no longer the last section, so this key has to be inserted in the middle of the
    // file.
    QVERIFY(ini.write(QStringLiteral("CLIENT"), QStringLiteral("QUIT"), QStringLiteral("bye")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[CLIENT]\nNICKNAME=Tarv\nQUIT=bye\n\n[COLOR]\nMODECOLOR=3\n"));
}

void TestIniFile::writeThenReadBack()
{
    IniFile ini(m_file.path());
    // Two different letters show which end is cut: reading gives 150 a and 104 b, 254 in all.
    const QString longValue = QString(150, 'a') + QString(150, 'b');
    QVERIFY(ini.write(QStringLiteral("CLIENT"), QStringLiteral("FINGER"), longValue));
    QCOMPARE(ini.read(QStringLiteral("client"), QStringLiteral("finger")), longValue.left(254));
    QVERIFY(ini.write(QStringLiteral("client"), QStringLiteral("finger"), QStringLiteral("short")));
    QCOMPARE(ini.read(QStringLiteral("CLIENT"), QStringLiteral("FINGER")), QStringLiteral("short"));
    // One key proves that the second write, asked in lower case, replaced the line instead of
    // adding another.
    QCOMPARE(ini.keys(QStringLiteral("CLIENT")), QStringList{QStringLiteral("FINGER")});
}

// Each of these names would read back as something else. "K=V" would give a key K, "[B]" a header,
// ";K" a comment, and a line break would split the line in two.
void TestIniFile::writeRefusesBadNames_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty key") << "A" << "";
    QTest::newRow("blank key") << "A" << "  ";
    QTest::newRow("equals in key") << "A" << "K=V";
    QTest::newRow("line break in key") << "A" << "K\nL";
    QTest::newRow("key like a section") << "A" << "[B]";
    QTest::newRow("key like a comment") << "A" << ";K";
    QTest::newRow("empty section") << "" << "K";
    QTest::newRow("bracket in section") << "A]B" << "K";
    QTest::newRow("line break in section") << "A\r" << "K";
}

void TestIniFile::writeRefusesBadNames()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    const QByteArray before = "[A]\nK=1\n";
    IniFile ini(fixture(before));
    // The value is a harmless one, so the refusal can only come from the names; the file must keep
    // its bytes.
    QVERIFY(!ini.write(section, key, QStringLiteral("x")));
    QCOMPARE(contents(), before);
}

void TestIniFile::writeFailsWithoutDamage()
{
    // The folder cannot be created (a file stands in its way): the write fails and says so.
    const QString blocker = m_file.sibling(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    IniFile ini(blocker + QStringLiteral("/tarvex2.ini"));
    QVERIFY(!ini.write(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")));

    // An existing file that cannot be read is never replaced by one holding only the new key.
    if (QFile(fixture("[A]\nK=1\n")).setPermissions(QFileDevice::WriteOwner) && !QFile(m_file.path()).open(QIODevice::ReadOnly)) {
        // Reached only if the system really refuses the reading. An administrator account on Unix
        // can read the file whatever its mode, and then this part is skipped.
        QVERIFY(!IniFile(m_file.path()).write(QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("2")));
        // The right to read has to come back first, or contents() could not see the file either.
        QFile(m_file.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(contents(), QByteArray("[A]\nK=1\n"));
    }
}

void TestIniFile::keysAndRemove()
{
    IniFile ini(fixture("[BOTACCOUNTS]\nalice=1:x\n; note\nBob=2:y\n\n[OTHER]\ncarol=3\n[botaccounts]\nALICE=dup\ndave=4\n"));
    // Both blocks are merged, and keys equal but for case are listed once, in the spelling and at
    // the place of the first: "alice" hides the later "ALICE".
    QCOMPARE(ini.keys(QStringLiteral("BotAccounts")), (QStringList{"alice", "Bob", "dave"}));
    // Removing takes out every line with that key, alice=1:x in the first block and ALICE=dup in
    // the second. If the second one stayed, it would become the value that is read.
    QVERIFY(ini.removeKey(QStringLiteral("BOTACCOUNTS"), QStringLiteral("ALICE")));
    QCOMPARE(contents(), QByteArray("[BOTACCOUNTS]\n; note\nBob=2:y\n\n[OTHER]\ncarol=3\n[botaccounts]\ndave=4\n"));
    // The key exists, but in another section, so nothing is removed and the answer is false.
    QVERIFY(!ini.removeKey(QStringLiteral("BOTACCOUNTS"), QStringLiteral("carol")));
    QCOMPARE(ini.read(QStringLiteral("OTHER"), QStringLiteral("carol")), QStringLiteral("3"));
}

void TestIniFile::applyWritesABatchInOneReplace()
{
    IniFile ini(fixture("; my settings\r\n[CLIENT]\r\n  NickName = \"Old\"  \r\nPING=old\r\nQUIT=bye\r\n\r\n[COLOR]\r\nMODECOLOR=3\r\n"));
    // A fourth member set to true makes the change a removal and its value does not matter. Here
    // DCC is created by the fourth change and found by the fifth, which turns 30 into 45. Removing
    // ABSENT finds nothing, yet the batch still succeeds, while removeKey() answers false in such
    // a case.
    QVERIFY(ini.apply({{QStringLiteral("client"), QStringLiteral("NICKNAME"), QStringLiteral("New")},
                       {QStringLiteral("CLIENT"), QStringLiteral("RETRIES"), QStringLiteral("3")},
                       {QStringLiteral("CLIENT"), QStringLiteral("PING"), QString(), true},
                       {QStringLiteral("DCC"), QStringLiteral("DCCTIMEOUT"), QStringLiteral("30")},
                       {QStringLiteral("DCC"), QStringLiteral("DCCTIMEOUT"), QStringLiteral("45")},
                       {QStringLiteral("COLOR"), QStringLiteral("ABSENT"), QString(), true}}));
    // Each change sees the ones before it; every line not changed stays as it was.
    QCOMPARE(contents(), QByteArray("; my settings\r\n[CLIENT]\r\nNickName=New\r\nQUIT=bye\r\nRETRIES=3\r\n\r\n"
                                    "[COLOR]\r\nMODECOLOR=3\r\n\r\n[DCC]\r\nDCCTIMEOUT=45\r\n"));
    // The filter looks only at names beginning with tarvex2.ini, so files that other tests put
    // beside it do not count.
    QCOMPARE(QDir(m_file.folder()).entryList({QStringLiteral("tarvex2.ini*")}, QDir::Files), QStringList{QStringLiteral("tarvex2.ini")});
}

void TestIniFile::applyWithABadChangeWritesNothing()
{
    const QByteArray before = "[A]\nK=1\n";
    IniFile ini(fixture(before));
    // The valid change comes first on purpose: K must still be 1 although only the second change
    // is refused.
    QVERIFY(!ini.apply({{QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2")},
                        {QStringLiteral("A"), QStringLiteral("BAD=KEY"), QStringLiteral("3")}}));
    QCOMPARE(contents(), before);
}

// Unlike keys() and read(), this listing keeps both [A] blocks apart, three entries in all, and
// does not cut values at 254 characters. Lines before the first header and lines without an equals
// sign are left out.
void TestIniFile::sectionsInFileOrderWithWholeValues()
{
    QVERIFY(IniFile(m_file.path()).sections()->isEmpty());   // a missing file has none
    const QString longValue(300, QLatin1Char('v'));
    fixture("; comment\r\n[A]\r\nK=\" one \"\r\nno key line\r\n[b]\r\nL=" + longValue.toLatin1()
            + "\r\nK=2\r\n[A]\r\nM=3\r\n");
    const std::optional<QList<IniSection>> sections = IniFile(m_file.path()).sections();
    // Has to come before the accesses below, which are undefined on an empty optional; a failed
    // QVERIFY leaves the function.
    QVERIFY(sections);
    QCOMPARE(sections->size(), 3);
    QCOMPARE(sections->at(0).name, QStringLiteral("A"));
    QCOMPARE(sections->at(0).values, (QList<std::pair<QString, QString>>{{"K", " one "}}));
    QCOMPARE(sections->at(1).name, QStringLiteral("b"));
    QCOMPARE(sections->at(1).values, (QList<std::pair<QString, QString>>{{"L", longValue}, {"K", "2"}}));
    QCOMPARE(sections->at(2).values, (QList<std::pair<QString, QString>>{{"M", "3"}}));
    // A folder with the file's name exists but cannot be opened as a file. That gives no list at
    // all, which callers can tell from the empty list of a missing file.
    QVERIFY(QDir().mkdir(m_file.sibling("folder.ini")));
    QVERIFY(!IniFile(m_file.sibling("folder.ini")).sections());   // cannot be read
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
