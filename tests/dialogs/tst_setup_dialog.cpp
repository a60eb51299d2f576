/*
 * Drives the Setup dialog and the Add Server dialog it opens against real files in a temporary
 * program folder. Each test starts with open(), which writes the ini file and, unless told not to,
 * the server list, loads the settings into a plain QObject and shows a dialog on both. The test
 * then finds controls by object name, edits them and clicks a button. What counts afterwards is
 * the bytes or keys on disk, the properties of the settings object, and what the dialog still
 * shows. Clicks that bring up a modal window run inside helpers that answer it or report which
 * windows appeared.
 */
#include "core/Settings.h"
#include "core/SettingsNotifier.h"
#include "dialogs/AddServerDialog.h"
#include "dialogs/SetupDialog.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "text/IniFile.h"
#include "text/IrcFormatting.h"
#include "text/Palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The twelve colour keys hold twelve different numbers, so a field filled from the wrong colour
// key shows. There is no DISPLAY or LOG section, which lets the tests of those settings see the
// defaults. SERVERNAME is a host that ThreeServers does not contain, so a box showing the server
// in use can be told from one showing a list entry.
const QByteArray KnownSettings =
    "[CLIENT]\r\n"
    "USERNAME=alice\r\n"
    "REALNAME=Alice Liddell\r\n"
    "EMAIL=alice@example.org\r\n"
    "USERINFO=down the rabbit hole\r\n"
    "PINGREPLY=pong-reply\r\n"
    "FINGER=finger-reply\r\n"
    "QUIT=off to tea\r\n"
    "RETRIES=4\r\n"
    "NICKNAME=AliceN\r\n"
    "ALTNICKNAME=AliceN_\r\n"
    "HIGHLIGHT=rabbit\r\n"
    "INVISIBLE=True\r\n"
    "SERVERNAME=irc.old.example\r\n"
    "[IDENTD]\r\n"
    "IDENTNAME=aident\r\n"
    "IDENTSYS=UNIX\r\n"
    "[DCC]\r\n"
    "DCCAUTOGET=True\r\n"
    "DCCSAVEDIR=/srv/incoming\r\n"
    "DCCPACKETSIZE=2048\r\n"
    "DCCTIMEOUT=45\r\n"
    "[COLOR]\r\n"
    "PALETTE=irc\r\nMODECOLOR=1\r\nKICKCOLOR=2\r\nCTCPCOLOR=3\r\nJOINCOLOR=4\r\nPARTCOLOR=5\r\nACTIONCOLOR=6\r\n"
    "NICKCOLOR=7\r\nNICKBACKCOLOR=8\r\nTEXTBACKCOLOR=9\r\nMESSAGECOLOR=10\r\nHIGHLIGHTCOLOR=11\r\n"
    "NOTICECOLOR=13\r\n"
    "[FONT]\r\n"
    "FONTNAME=Courier New\r\n"
    "FONTSIZE=11\r\n"
    "FONTBOLD=True\r\n";

// One "host port" line per server with CRLF ends. Tests compare the file with these bytes exactly,
// so a changed line end counts as a difference too.
const QByteArray ThreeServers = "irc.one.example 6667\r\nirc.two.example 6667\r\nirc.three.example 6667\r\n";

// A text for field TextN that a number field accepts and no other field shares.
QString DistinctText(int number)
{
    // The twelve colour fields Text6 to Text17 take numbers within the palette: Text6 gets "0",
    // Text17 gets "11".
    if (number >= 6 && number <= 17)
        return QString::number(number - 6);   // colour numbers 0 .. 11
    // Text21, Text22 and Text26 get 121, 122 and 126: numbers as these fields demand, and above
    // the 0 to 11 given to the colours.
    if (number == 21 || number == 22 || number == 26)
        return QString::number(100 + number);
    // The other fields take free text, and the field number in it keeps them apart: Text3 gets
    // "value of Text3".
    return QStringLiteral("value of Text%1").arg(number);
}

// Finds the caption through the buddy link between label and field, not through their positions. A
// field that no label names as its buddy gives an empty string.
QString LabelOf(const QWidget *root, const QWidget *field)
{
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        if (label->buddy() == field)
            return label->text();
    return QString();
}

} // namespace

// The functions under Q_SLOTS are run by the test runner, and one with a partner ending in _data
// runs once for each row of it. The helpers in the plain private parts are no slots, so they are
// not run as tests.
class TestSetupDialog : public QObject
{
    Q_OBJECT

private:
    // A program folder with the known settings and `servers` as servers.ini, a settings object
    // loaded from it as the client manager loads itself, and a shown Setup dialog on both.
    void open(const QByteArray &servers = ThreeServers, bool withServerList = true)
    {
        // A new folder for each call, so no test or row sees files that another one wrote. The old
        // folder is deleted with its QTemporaryDir.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        WriteBytes(file("tarvex2.ini"), KnownSettings);
        if (withServerList)
            WriteBytes(file("servers.ini"), servers);
        // A plain QObject keeps each loaded setting as a dynamic property, which the tests read by
        // name. It is loaded before the dialog is built, since the dialog fills its fields from
        // it.
        m_settings = std::make_unique<QObject>();
        LoadSettingsInto(m_settings.get(), IniFile(file("tarvex2.ini")));
        m_dialog = std::make_unique<SetupDialog>(m_settings.get(), m_dir->path());
        m_dialog->show();
    }
    QString file(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    QString ini(const QString &section, const QString &key) const
    {
        // A new IniFile for every read, so the answer is what the file holds now, after Apply, and
        // not a copy loaded earlier.
        return IniFile(file("tarvex2.ini")).read(section, key);
    }
    // Looks a control up by type and object name, in the Setup dialog unless `root` is given. Both
    // dialogs use names such as Text1 and Command1, so controls of the Add Server dialog need that
    // dialog as `root`. A missing control gives null and a warning with its name, which explains
    // the crash or failure that follows.
    template<class T> T *control(const QString &name, QWidget *root = nullptr) const
    {
        T *found = (root ? root : m_dialog.get())->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    QLineEdit *text(int number) const { return control<QLineEdit>(QStringLiteral("Text%1").arg(number)); }
    QComboBox *serverBox() const { return control<QComboBox>(QStringLiteral("Combo1")); }
    // The entries in list order, empty ones included, because an empty line of the server file
    // keeps its place in the box.
    QStringList serverEntries() const
    {
        QStringList entries;
        for (int i = 0; i < serverBox()->count(); ++i)
            entries << serverBox()->itemText(i);
        return entries;
    }
    // QPushButton::click() runs the button's handler before it returns, so a test can check the
    // files on the next line. On a disabled button it does nothing.
    void click(const QString &name, QWidget *root = nullptr) const
    {
        control<QPushButton>(name, root)->click();
    }

    // The order matters on destruction: members go in reverse, so the dialog is gone before the
    // settings object and the folder it was given.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QObject> m_settings;
    std::unique_ptr<SetupDialog> m_dialog;

private Q_SLOTS:
    // Runs before each test and each row. The old dialog has to go first, because open() then
    // replaces the folder and the settings object that dialog still works on.
    void init() { m_dialog.reset(); }

    void windowAndPages()
    {
        open();
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Setup"));
        QVERIFY(m_dialog->isWindow());
        auto *pages = control<QStackedWidget>("Tab1");
        auto *list = control<QListWidget>("pageList");
        // `captions` and `frames` run in parallel, and the index in them is the page number used
        // elsewhere in these tests: 2 is DCC, 3 is Colors, 6 is Misc.
        const QStringList captions{"General", "IDENTD", "DCC", "Colors", "Fonts", "Replies", "Misc", "Display", "Alerts",
                                   "DCC Connections"};
        const QStringList frames{"gen_fr", "ident_fr", "dcc_fr", "color_fr", "font_fr", "reply_fr", "misc_fr",
                                 "display_fr", "alerts_fr", "dccconn_fr"};
        // Both counts are checked before the loop, which uses one index for the stack, the list
        // and the two string lists.
        QCOMPARE(pages->count(), captions.size());
        QCOMPARE(list->count(), captions.size());
        for (int i = 0; i < pages->count(); ++i) {
            QCOMPARE(list->item(i)->text(), captions[i]);
            QCOMPARE(pages->widget(i)->objectName(), frames[i]);
        }
        QCOMPARE(pages->currentIndex(), 0);
        // Choosing a page in the list shows it; every caption is shown whole.
        list->setCurrentRow(9);
        QCOMPARE(pages->currentIndex(), 9);
        QVERIFY(list->visualItemRect(list->item(9)).width() >= list->fontMetrics().horizontalAdvance("DCC Connections"));
        QCOMPARE(control<QPushButton>("Command1")->text(), QStringLiteral("Apply"));
        QCOMPARE(control<QPushButton>("Command2")->text(), QStringLiteral("Cancel"));
        QCOMPARE(control<QPushButton>("Command3")->text(), QStringLiteral("Add Server"));
        QCOMPARE(control<QPushButton>("Command4")->text(), QStringLiteral("Remove Server"));
    }

    void fillsEveryFieldFromTheSettings_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // Text1 to Text27, each once, with the value KnownSettings holds for it. The field numbers
        // follow neither the pages nor the file: Text18 is the nick, and Text20 the quit text
        // between Text25 and Text26.
        const struct { int number; const char *label; const char *expected; } rows[] = {
            {1, "Username", "alice"}, {2, "Real Name", "Alice Liddell"}, {3, "Email", "alice@example.org"},
            {18, "NickName", "AliceN"}, {19, "Alt NickName", "AliceN_"}, {4, "Name", "aident"},
            {5, "System", "UNIX"}, {6, "ModeColor", "1"}, {7, "KickColor", "2"}, {8, "CTCPColor", "3"},
            {9, "JoinColor", "4"}, {10, "PartColor", "5"}, {11, "ActionColor", "6"},
            {12, "NickForeColor", "7"}, {13, "NickBackColor", "8"}, {14, "TextBackColor", "9"},
            {15, "MessageColor", "10"}, {16, "HighLightColor", "11"}, {17, "NoticeColor", "13"},
            {21, "Packet Size", "2048"}, {22, "Time Out", "45"}, {23, "USERINFO", "down the rabbit hole"},
            {24, "FINGER", "finger-reply"}, {25, "PING", "pong-reply"}, {20, "QUIT", "off to tea"},
            {26, "Connection Retries", "4"}, {27, "Highlight Text", "rabbit"},
        };
        for (const auto &row : rows)
            QTest::addRow("Text%d", row.number) << row.number << QString::fromLatin1(row.label)
                                               << QString::fromLatin1(row.expected);
    }
    void fillsEveryFieldFromTheSettings()
    {
        QFETCH(int, number);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        open();
        QCOMPARE(text(number)->text(), expected);
        // The caption is checked along with the text, so a right value beside the wrong label
        // fails as well.
        QCOMPARE(LabelOf(m_dialog.get(), text(number)), label);
    }

    void checkBoxesFolderAndFont()
    {
        open();
        QVERIFY(control<QCheckBox>("Check1")->isChecked());   // DCCAUTOGET=True
        auto *invisible = control<QCheckBox>("Check2");
        QCOMPARE(invisible->text(), QStringLiteral("Invisible"));
        // The box is shown but cannot be changed, and Apply leaves its key alone;
        // applyWritesThePingFieldWhereItIsRead() checks that INVISIBLE stays as it was.
        QVERIFY(!invisible->isEnabled());
        QVERIFY(!invisible->isChecked());                     // even with INVISIBLE=True
        QCOMPARE(control<QLineEdit>("Dir1")->text(), QStringLiteral("/srv/incoming"));
        QCOMPARE(LabelOf(m_dialog.get(), control<QLineEdit>("Dir1")), QStringLiteral("Receive Directory"));
        const QString fontText = control<QLabel>("Label_font")->text();
        // Just the parts are looked for here: family, size and the word for bold. The exact start
        // of this text is checked in fontPageRoundTripsThroughTheFile().
        QVERIFY2(fontText.contains("Courier New") && fontText.contains("11") && fontText.contains("bold"),
                 qPrintable(fontText));
    }

    void legendShowsThePalette()
    {
        open();
        // The sixteen swatches are Text28 to Text43, so colour 0 is Text28 and colour 15 is
        // Text43.
        for (int index = 0; index < 16; ++index) {
            QLineEdit *swatch = text(28 + index);
            QVERIFY(swatch->isReadOnly());
            // The colour code of that number typed into a line shows in the same colour.
            const FormattedText coded = ParseFormatting(QString(QChar(IrcCode::Colour)) + QString::number(index) + u'x');
            // For colour 4 the parsed text is the colour code, "4" and an x. The x ends the number
            // and gives the colour a character to apply to, which makes exactly one run.
            QCOMPARE(coded.runs.size(), 1);
            QCOMPARE(swatch->palette().color(QPalette::Base), QColor::fromRgba(coded.runs.first().foreground));
            // The same swatch is held against the palette itself, so swatch, parser and palette
            // must agree on each number.
            QCOMPARE(swatch->palette().color(QPalette::Base), PaletteColour(index));
            QCOMPARE(LabelOf(m_dialog.get(), swatch), QString::number(index));
        }
    }

    void serverBoxShowsTheSecondEntry_data()
    {
        QTest::addColumn<QByteArray>("servers");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("shown");
        const QString inUse = QStringLiteral("irc.old.example");   // no second server: the one in use
        // With a single line there is no second entry, so the box lists that host but shows the
        // server in use.
        QTest::newRow("one line") << QByteArray("irc.one.example 6667\r\n")
                                  << QStringList{"irc.one.example"} << inUse;
        QTest::newRow("three lines")
            << ThreeServers << QStringList{"irc.one.example", "irc.two.example", "irc.three.example"}
            << QStringLiteral("irc.two.example");
        // The empty line counts as the second entry. It stays in the list as an empty text, but
        // the box shows the server in use in its place.
        QTest::newRow("an empty line") << QByteArray("a.example 6667\r\n\r\nc.example 6667\r\n")
                                       << QStringList{"a.example", "", "c.example"} << inUse;
        // The port is no part of the entry: "host.example 7000" is listed as "host.example".
        QTest::newRow("a port 7000 line") << QByteArray("a.example 6667\r\nhost.example 7000\r\n")
                                          << QStringList{"a.example", "host.example"}
                                          << QStringLiteral("host.example");
        // A server file with plain LF ends is split into the same entries as one with CRLF.
        QTest::newRow("LF line ends") << QByteArray("a.example 6667\nb.example 6667\n")
                                      << QStringList{"a.example", "b.example"} << QStringLiteral("b.example");
    }
    void serverBoxShowsTheSecondEntry()
    {
        QFETCH(QByteArray, servers);
        QFETCH(QStringList, entries);
        QFETCH(QString, shown);
        open(servers);
        QCOMPARE(serverEntries(), entries);
        QCOMPARE(serverBox()->currentText(), shown);
        click("Command1");   // Apply writes what the box shows
        QCOMPARE(ini("CLIENT", "SERVERNAME"), shown);
    }

    void missingServerListShowsTheServerInUse()
    {
        // With `false` no servers.ini is written at all, so the first argument has no effect. That
        // differs from an empty file.
        open(QByteArray(), false);
        QCOMPARE(serverBox()->count(), 0);
        QCOMPARE(serverBox()->currentText(), QStringLiteral("irc.old.example"));
        click("Command1");
        QCOMPARE(ini("CLIENT", "SERVERNAME"), QStringLiteral("irc.old.example"));
    }

    void applyWritesEveryKeyFromItsField_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("number");
        // The counterpart of the table in fillsEveryFieldFromTheSettings_data(): the same 27
        // fields, now with the key each is written to. Captions and keys differ in places:
        // NickForeColor is NICKCOLOR, and PING is PINGREPLY.
        const struct { const char *section; const char *key; int number; } rows[] = {
            {"CLIENT", "USERNAME", 1}, {"CLIENT", "REALNAME", 2}, {"CLIENT", "EMAIL", 3},
            {"CLIENT", "NICKNAME", 18}, {"CLIENT", "ALTNICKNAME", 19}, {"CLIENT", "USERINFO", 23},
            {"CLIENT", "QUIT", 20}, {"CLIENT", "FINGER", 24}, {"CLIENT", "PINGREPLY", 25},
            {"CLIENT", "RETRIES", 26}, {"CLIENT", "HIGHLIGHT", 27}, {"IDENTD", "IDENTNAME", 4},
            {"IDENTD", "IDENTSYS", 5}, {"COLOR", "MODECOLOR", 6}, {"COLOR", "KICKCOLOR", 7},
            {"COLOR", "CTCPCOLOR", 8}, {"COLOR", "JOINCOLOR", 9}, {"COLOR", "PARTCOLOR", 10},
            {"COLOR", "ACTIONCOLOR", 11}, {"COLOR", "NICKCOLOR", 12}, {"COLOR", "NICKBACKCOLOR", 13},
            {"COLOR", "TEXTBACKCOLOR", 14}, {"COLOR", "MESSAGECOLOR", 15}, {"COLOR", "HIGHLIGHTCOLOR", 16},
            {"COLOR", "NOTICECOLOR", 17}, {"DCC", "DCCPACKETSIZE", 21}, {"DCC", "DCCTIMEOUT", 22},
        };
        for (const auto &row : rows)
            QTest::addRow("%s %s", row.section, row.key)
                << QString::fromLatin1(row.section) << QString::fromLatin1(row.key) << row.number;
    }
    void applyWritesEveryKeyFromItsField()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, number);
        // Each row opens a new dialog, fills all the fields, applies once and then looks at a
        // single key, so a failure names the key that is wrong.
        open();
        // Every field gets its own text, so a field written under the wrong key shows.
        for (int n = 1; n <= 27; ++n)
            text(n)->setText(DistinctText(n));
        click("Command1");
        // For NOTICECOLOR this expects "11" from Text17, and for DCCTIMEOUT "122" from Text22.
        QCOMPARE(ini(section, key), DistinctText(number));
        QVERIFY(!m_dialog->isVisible());
    }

    void displayPageShowsAndWritesItsSettings()
    {
        open();
        // A file without these keys shows the defaults: time stamps on, every line kept, no logs.
        auto *stamps = control<QCheckBox>("TimeStampsCheck");
        auto *format = control<QLineEdit>("TimeStampFormat");
        auto *scrollback = control<QSpinBox>("ScrollbackLines");
        auto *logging = control<QCheckBox>("LogCheck");
        QVERIFY(stamps->isChecked());
        QCOMPARE(format->text(), QStringLiteral("[HH:mm]"));
        QCOMPARE(scrollback->value(), 0);
        QVERIFY(!logging->isChecked());
        QVERIFY(!control<QCheckBox>("StripCodesCheck")->isChecked());
        auto *theme = control<QComboBox>("ThemeBox");
        auto *colours = control<QComboBox>("ColourSchemeBox");
        // Both boxes are read and set through the stored value, which is also what the file gets,
        // so the captions can change without touching this test.
        QCOMPARE(theme->currentData().toString(), QStringLiteral("modern"));
        QCOMPARE(colours->currentData().toString(), QStringLiteral("system"));

        theme->setCurrentIndex(theme->findData(QStringLiteral("classic")));
        colours->setCurrentIndex(colours->findData(QStringLiteral("dark")));
        format->setText(QStringLiteral("HH:mm:ss"));
        scrollback->setValue(250000);   // beyond the 16 bits of the classic number fields
        logging->setChecked(true);
        control<QLineEdit>("LogFolder")->setText(QStringLiteral("/srv/logs"));
        control<QCheckBox>("StripCodesCheck")->setChecked(true);
        click("Command1");
        // This box was not touched and its key was not in the file. Apply writes the default that
        // was shown, so the key is there afterwards.
        QCOMPARE(ini("DISPLAY", "TIMESTAMPS"), QStringLiteral("True"));
        QCOMPARE(ini("DISPLAY", "TIMESTAMPFORMAT"), QStringLiteral("HH:mm:ss"));
        QCOMPARE(ini("DISPLAY", "STRIPCODES"), QStringLiteral("True"));
        QCOMPARE(ini("DISPLAY", "SCROLLBACK"), QStringLiteral("250000"));
        QCOMPARE(ini("DISPLAY", "THEME"), QStringLiteral("classic"));
        QCOMPARE(ini("DISPLAY", "COLORSCHEME"), QStringLiteral("dark"));
        QCOMPARE(ini("LOG", "LOGGING"), QStringLiteral("True"));
        QCOMPARE(ini("LOG", "LOGFOLDER"), QStringLiteral("/srv/logs"));

        // What was written reads back as the client loads it.
        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(file("tarvex2.ini")));
        // 250000 has to survive the way back as well; a signed 16 bit number would end at 32767.
        QCOMPARE(reloaded.property("ScrollbackLines").toInt(), 250000);
        QCOMPARE(reloaded.property("LogEnabled").toBool(), true);
    }

    void alertsPageSwitchesNotificationsAndTheTrayIcon()
    {
        open();
        // A file without these keys: both on, nothing but the blank after a completed nick.
        auto *notifications = control<QCheckBox>("NotificationsCheck");
        auto *tray = control<QCheckBox>("TrayIconCheck");
        QVERIFY(notifications->isChecked());
        QVERIFY(tray->isChecked());
        QCOMPARE(control<QLineEdit>("NickSuffix")->text(), QString());
        notifications->setChecked(false);
        tray->setChecked(false);
        control<QLineEdit>("NickSuffix")->setText(QStringLiteral(","));
        click("Command1");
        // Read back through LoadSettingsInto() and not by key, so a key that is written under one
        // name and loaded under another fails here.
        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(file("tarvex2.ini")));
        QCOMPARE(reloaded.property("DesktopNotifications").toBool(), false);
        QCOMPARE(reloaded.property("TrayIcon").toBool(), false);
        QCOMPARE(reloaded.property("NickCompletionSuffix").toString(), QStringLiteral(","));
    }

    // The Misc page's numbers and switch: the defaults of a file without their keys, then what
    // Apply writes and hands the running client at once.
    void miscPageWritesItsNumbersAndSwitch_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("key");
        // QVariant columns let one table hold the numbers of the spin boxes and the true or false
        // of the check box.
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QVariant>("entered");
        QTest::addColumn<QString>("written");
        QTest::newRow("input history") << "InputHistoryLines" << "InputHistoryLines" << "INPUTHISTORY"
                                       << QVariant(10) << QVariant(25) << "25";
        // Zero is a value of its own here: it must be accepted and written as "0", not replaced by
        // the default of 50.
        QTest::newRow("history fetched") << "HistoryLines" << "HistoryLines" << "HISTORYLINES" << QVariant(50)
                                         << QVariant(0) << "0";
        QTest::newRow("typing notices") << "TypingNoticesCheck" << "TypingNotices" << "TYPINGNOTICES"
                                        << QVariant(true) << QVariant(false) << "False";
    }
    void miscPageWritesItsNumbersAndSwitch()
    {
        // This variable hides the control() helper inside the function, which is why the field is
        // found with findChild() below.
        QFETCH(QString, control);
        QFETCH(QString, property);
        QFETCH(QString, key);
        QFETCH(QVariant, shown);
        QFETCH(QVariant, entered);
        QFETCH(QString, written);
        open();
        QWidget *field = m_dialog->findChild<QWidget *>(control);
        QVERIFY(field);
        // A spin box needs a label that names it as buddy. A check box carries its own caption,
        // which is checked further down.
        QVERIFY(!LabelOf(m_dialog.get(), field).isEmpty() || qobject_cast<QCheckBox *>(field));
        // The row does not say which kind of field it means; the type of the widget found decides
        // how it is read and set.
        if (auto *box = qobject_cast<QSpinBox *>(field)) {
            QCOMPARE(box->value(), shown.toInt());
            box->setValue(entered.toInt());
        } else {
            auto *check = qobject_cast<QCheckBox *>(field);
            QVERIFY(check && !check->text().isEmpty());
            QCOMPARE(check->isChecked(), shown.toBool());
            check->setChecked(entered.toBool());
        }
        click("Command1");
        QCOMPARE(ini("CLIENT", key), written);
        // Apply gives the value to the settings object too, so the running client has it without
        // reading the file again.
        QCOMPARE(m_settings->property(property.toLatin1().constData()), entered);
    }

    void dccConnectionsPageWritesItsKeys()
    {
        open();
        auto *ports = control<QLineEdit>("DccPortRange");
        auto *address = control<QLineEdit>("DccOfferAddress");
        auto *passive = control<QCheckBox>("DccPassive");
        QCOMPARE(ports->text(), QString());
        QVERIFY(!passive->isChecked());
        // The blanks are typed on purpose: the loaded value below must be "5000-5010" without
        // them.
        ports->setText(QStringLiteral(" 5000 - 5010 "));
        address->setText(QStringLiteral("198.51.100.2"));
        passive->setChecked(true);
        click("Command1");
        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(file("tarvex2.ini")));
        QCOMPARE(reloaded.property("DCC_PortRange").toString(), QStringLiteral("5000-5010"));
        QCOMPARE(reloaded.property("DCC_OfferAddress").toString(), QStringLiteral("198.51.100.2"));
        QCOMPARE(reloaded.property("DCC_Passive").toBool(), true);
        // Letters never get into the fields.
        QTest::keyClicks(ports, QStringLiteral("x"));
        // This one check covers two things: the x was refused, and the field keeps the text as it
        // was typed, since Apply removed the blanks only from the value it wrote.
        QCOMPARE(ports->text(), QStringLiteral(" 5000 - 5010 "));
    }

    void applyThatCannotWriteSaysSoAndStaysOpen()
    {
        open();
        QVERIFY(QFile::remove(file("tarvex2.ini")));
        QVERIFY(QDir().mkdir(file("tarvex2.ini")));   // a folder in its place can be neither read nor replaced
        text(1)->setText("edited user");
        QString told;
        // The function notes the text of the message box and returns false, because it does not
        // answer the box itself.
        AnswerModal([&] { click("Command1"); }, [&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                told = box->text();
            return false;
        });
        QVERIFY2(told.contains("could not be written"), qPrintable(told));
        // The dialog stays open with the edit in it, so the user loses nothing and can try again.
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(text(1)->text(), QStringLiteral("edited user"));
    }

    void applyRefusesANumberFieldThatHoldsNoNumber_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("page");
        // The last column is the page that holds the field: 6 for Misc, 2 for DCC, 3 for Colors.
        QTest::newRow("retries as a word") << 26 << "three" << "Connection Retries" << 6;
        QTest::newRow("negative retries") << 26 << "-1" << "Connection Retries" << 6;
        QTest::newRow("empty time out") << 22 << "" << "Time Out" << 2;
        // 40000 would fit an unsigned 16 bit number, so the limit tested is the signed one, 32767.
        QTest::newRow("packet size beyond 16 bits") << 21 << "40000" << "Packet Size" << 2;
        // Colour numbers run from 0 to 15, so 16 is the first one refused.
        QTest::newRow("colour past the palette") << 6 << "16" << "ModeColor" << 3;
        QTest::newRow("colour with a fraction") << 17 << "2.5" << "NoticeColor" << 3;
    }
    void applyRefusesANumberFieldThatHoldsNoNumber()
    {
        QFETCH(int, number);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(int, page);
        open();
        const QByteArray before = ReadBytes(file("tarvex2.ini"));
        // A good edit in another field, made next to the bad one. It shows that Apply checks the
        // numbers before it writes: one bad field holds back the whole file.
        text(1)->setText("edited user");
        text(number)->setText(typed);
        QString told;
        const QStringList seen = AcceptMessageBox([&] { click("Command1"); }, told);
        QCOMPARE(seen, QStringList{"QMessageBox"});
        // The message must name the field by its caption in quotes, such as "Time Out", since the
        // field may be on a page that is not in view.
        QVERIFY2(told.contains('"' + label + '"'), qPrintable(told));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(ReadBytes(file("tarvex2.ini")), before);   // nothing of the edits is written
        // The dialog turns to the page of the bad field and puts the focus there. The stack and
        // the page list have to move together.
        QCOMPARE(control<QStackedWidget>("Tab1")->currentIndex(), page);
        QCOMPARE(control<QListWidget>("pageList")->currentRow(), page);
        QCOMPARE(m_dialog->focusWidget(), text(number));
        QCOMPARE(text(1)->text(), QStringLiteral("edited user"));

        // 7 is valid for every field in the table: a retry count, a time out, a packet size and a
        // colour. The same dialog must then apply without a message and write the other edit too.
        text(number)->setText(" 7 ");   // blanks around a number are fine
        QVERIFY(ModalWindowsOpenedBy([&] { click("Command1"); }).isEmpty());
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(ini("CLIENT", "USERNAME"), QStringLiteral("edited user"));
    }

    void addServerRefusesAPortThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("port");
        // Accepted ports run from 1 to 65535, so the numeric rows lie on either side of that
        // range.
        QTest::newRow("word") << "sixsixsixseven";
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("past 65535") << "70000";
    }
    void addServerRefusesAPortThatIsNoNumber()
    {
        QFETCH(QString, port);
        open();
        click("Command3");
        // The dialog is fetched after the click on Command3, which is what opens it.
        AddServerDialog *add = m_dialog->addHostDialog();
        control<QLineEdit>("Text1", add)->setText("irc.new.example");
        control<QLineEdit>("Text2", add)->setText(port);
        QString told;
        AnswerModal([&] { click("Command1", add); }, [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box)
                told = box->text();
            return false;
        });
        QVERIFY2(told.contains("\"Port\""), qPrintable(told));
        QVERIFY(add->isVisible());
        // Neither the file nor the list has changed, and the dialog is still open for a better
        // port.
        QCOMPARE(ReadBytes(file("servers.ini")), ThreeServers);
        QVERIFY(!serverEntries().contains("irc.new.example"));
    }

    void applyWritesThePingFieldWhereItIsRead()
    {
        open();
        text(25)->setText("new ping reply");
        control<QCheckBox>("Check1")->setChecked(false);
        // Typed into the box without being in the list: Apply takes the text of the box, not a
        // selected entry.
        serverBox()->setEditText("irc.chosen.example");
        click("Command1");
        QCOMPARE(ini("CLIENT", "PINGREPLY"), QStringLiteral("new ping reply"));
        // The field is captioned PING, but the key that is loaded is PINGREPLY. A PING key would
        // be written and never read back, so there must be none.
        QVERIFY(!IniFile(file("tarvex2.ini")).keys("CLIENT").contains("PING", Qt::CaseInsensitive));
        QCOMPARE(ini("DCC", "DCCAUTOGET"), QStringLiteral("False"));
        QCOMPARE(ini("CLIENT", "SERVERNAME"), QStringLiteral("irc.chosen.example"));
        QCOMPARE(ini("CLIENT", "INVISIBLE"), QStringLiteral("True"));   // not the dialog's to write
        // The reply is the client's at once; the server it connects to next.
        QCOMPARE(m_settings->property("PingReply").toString(), QStringLiteral("new ping reply"));
        QCOMPARE(m_settings->property("ServerName").toString(), QStringLiteral("irc.old.example"));
        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(file("tarvex2.ini")));
        QCOMPARE(reloaded.property("PingReply").toString(), QStringLiteral("new ping reply"));
    }

    void cancelDiscardsEveryEditAndTheCloseBoxUnloads()
    {
        open();
        // The bytes of the whole file are kept for the comparison, so a key added or put in
        // another order would show as well as a changed value.
        const QByteArray before = ReadBytes(file("tarvex2.ini"));
        auto *pages = control<QStackedWidget>("Tab1");
        text(1)->setText("edited user");
        text(27)->setText("pizza");
        control<QLineEdit>("TimeStampFormat")->setText("pizza");
        control<QCheckBox>("Check1")->setChecked(false);
        control<QSpinBox>("ScrollbackLines")->setValue(77);
        // Left on page 6 so that Cancel and the close box can be told apart: the first keeps the
        // page, the second goes back to page 0.
        pages->setCurrentIndex(6);
        click("Command2");
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(ReadBytes(file("tarvex2.ini")), before);

        // Cancel only hides the dialog. The same object is shown again, so its fields must have
        // been filled anew from the settings.
        m_dialog->show();
        QCOMPARE(text(1)->text(), QStringLiteral("alice"));
        QCOMPARE(text(27)->text(), QStringLiteral("rabbit"));
        QCOMPARE(pages->currentIndex(), 6);   // the page stays; the edits do not

        // The next Apply writes the values from before the cancelled edits.
        click("Command1");
        QCOMPARE(ini("CLIENT", "USERNAME"), QStringLiteral("alice"));
        QCOMPARE(ini("CLIENT", "HIGHLIGHT"), QStringLiteral("rabbit"));
        QCOMPARE(ini("DISPLAY", "TIMESTAMPFORMAT"), QStringLiteral("[HH:mm]"));
        QCOMPARE(ini("DCC", "DCCAUTOGET"), QStringLiteral("True"));
        QCOMPARE(ini("DISPLAY", "SCROLLBACK"), QStringLiteral("0"));
        // The cancelled text must not have reached the settings object either, or the second Apply
        // would have handed it on.
        QCOMPARE(m_settings->property("HighLight").toString(), QStringLiteral("rabbit"));

        m_dialog->show();
        text(1)->setText("edited again");
        // Closing the window discards the edits like Cancel, and the dialog starts over as if
        // newly loaded.
        QVERIFY(m_dialog->close());
        m_dialog->show();
        QCOMPARE(text(1)->text(), QStringLiteral("alice"));
        QCOMPARE(pages->currentIndex(), 0);
    }

    void applyGivesTheClientWhatTakesEffectNow()
    {
        open();
        // The spies are set up before the click, because a signal sent earlier is not recorded.
        // The notifier is one shared object, not a part of the dialog.
        QSignalSpy changed(SettingsNotifier::instance(), &SettingsNotifier::settingChanged);
        QSignalSpy applied(SettingsNotifier::instance(), &SettingsNotifier::settingsApplied);
        text(27)->setText("hatter");
        text(6)->setText("12");
        text(18)->setText("NewNick");
        text(4)->setText("newident");
        control<QLineEdit>("TimeStampFormat")->setText("HH:mm:ss");
        click("Command1");
        // One settingsApplied for one Apply, however many settings changed; settingChanged is sent
        // for the single settings and carries the name first.
        QCOMPARE(applied.size(), 1);
        QStringList names;
        for (const QList<QVariant> &signal : std::as_const(changed))
            names << signal.at(0).toString();
        // The names are those of the properties, not the keys of the file: MODECOLOR is reported
        // as CLR_MODE.
        QVERIFY2(names.contains("HighLight") && names.contains("CLR_MODE") && names.contains("TimeStampFormat"),
                 qPrintable(names.join(',')));
        QVERIFY(!names.contains("Username"));   // unchanged fields are no change
        QCOMPARE(m_settings->property("HighLight").toString(), QStringLiteral("hatter"));
        // The text "12" from the field reads as the number 12 in the settings object.
        QCOMPARE(m_settings->property("CLR_MODE").toInt(), 12);
        // The nick and the ident name are the server's and the ident server's until the next
        // connection and start; the file has them already.
        QCOMPARE(m_settings->property("NickName").toString(), QStringLiteral("AliceN"));
        QCOMPARE(m_settings->property("IdentdName").toString(), QStringLiteral("aident"));
        QCOMPARE(ini("CLIENT", "NICKNAME"), QStringLiteral("NewNick"));
        QCOMPARE(ini("IDENTD", "IDENTNAME"), QStringLiteral("newident"));
    }

    void portShowsThePortInUseWhileConnected()
    {
        // The box opens on the second entry, irc.two.example, so choosing irc.old.example below is
        // a real change of the text.
        open("irc.old.example 6667\r\nirc.two.example 6667\r\n");
        // Set after the dialog was built: the port shown must come from the settings at the moment
        // the server is chosen.
        m_settings->setProperty("Connected", true);
        m_settings->setProperty("ServerPort", 6697);
        serverBox()->setEditText("irc.old.example");
        auto *port = control<QLineEdit>("serverPort");
        // 6697 is the port of the running connection. The list has 6667 for the same host, so the
        // connection goes before the list.
        QCOMPARE(port->text(), QStringLiteral("6697"));
        serverBox()->setEditText("irc.two.example");   // not the server in use
        // For a host other than the connected one the port comes from its line in the server list.
        QCOMPARE(port->text(), QStringLiteral("6667"));
        serverBox()->setEditText("irc.old.example");
        click("Command1");   // the port in use was shown, not chosen: the file keeps its own
        QCOMPARE(ini("SERVER irc.old.example", "PORT"), QStringLiteral("6667"));
    }

    void addServerRefillsFieldsThenAddAppends()
    {
        open();
        // These edits are given up when Add Server opens: the fields go back to the loaded values,
        // "alice" and "4".
        text(1)->setText("edited user");
        text(26)->setText("99");
        click("Command3");
        AddServerDialog *add = m_dialog->addHostDialog();
        QVERIFY(add->isVisible());
        QCOMPARE(add->windowTitle(), QStringLiteral("Add Server"));
        QCOMPARE(text(1)->text(), QStringLiteral("alice"));
        QCOMPARE(text(26)->text(), QStringLiteral("4"));

        auto *host = control<QLineEdit>("Text1", add);
        auto *port = control<QLineEdit>("Text2", add);
        QCOMPARE(host->text(), QString());
        QCOMPARE(LabelOf(add, host), QStringLiteral("Server"));
        QCOMPARE(LabelOf(add, port), QStringLiteral("Port"));
        // The blanks around both texts must not reach the file, where a blank separates host and
        // port.
        host->setText("  irc.new.example ");
        port->setText(" 7000 ");
        QVERIFY(ModalWindowsOpenedBy([&] { click("Command1", add); }).isEmpty());

        QVERIFY(!add->isVisible());
        // The new line is added after the old ones, which stay byte for byte as they were.
        QCOMPARE(ReadBytes(file("servers.ini")), ThreeServers + "irc.new.example 7000\r\n");
        QCOMPARE(serverEntries().size(), 4);
        QCOMPARE(serverEntries().last(), QStringLiteral("irc.new.example"));
        // The new server is listed last but not chosen: the box keeps showing what it showed
        // before.
        QCOMPARE(serverBox()->currentText(), QStringLiteral("irc.two.example"));

        add->show();   // the texts typed last are still there
        QCOMPARE(host->text(), QStringLiteral("  irc.new.example "));
        // Cancel with the old texts still in the fields must not add the server a second time.
        click("Command2", add);
        QVERIFY(!add->isVisible());
        QCOMPARE(ReadBytes(file("servers.ini")), ThreeServers + "irc.new.example 7000\r\n");
    }

    void addToAFileWithoutALastLineEnd()
    {
        // The only line has no line end. Without one put in first, the new entry would run on as
        // "irc.one.example 6667irc.two.example 6668".
        open("irc.one.example 6667");
        click("Command3");
        AddServerDialog *add = m_dialog->addHostDialog();
        control<QLineEdit>("Text1", add)->setText("irc.two.example");
        control<QLineEdit>("Text2", add)->setText("6668");
        click("Command1", add);
        QCOMPARE(ReadBytes(file("servers.ini")), QByteArray("irc.one.example 6667\r\nirc.two.example 6668\r\n"));
        QCOMPARE(serverEntries(), (QStringList{"irc.one.example", "irc.two.example"}));
    }

    void removeServerRemovesTheSelectedLine_data()
    {
        QTest::addColumn<QByteArray>("servers");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QByteArray>("remaining");
        QTest::newRow("the third of three") << ThreeServers << 2
                                            << QByteArray("irc.one.example 6667\r\nirc.two.example 6667\r\n");
        QTest::newRow("the first of three") << ThreeServers << 0
                                            << QByteArray("irc.two.example 6667\r\nirc.three.example 6667\r\n");
        // Two lines share a host name, so the name does not tell which one is meant. The selected
        // position decides: the line with port 3 goes and the one with port 1 stays.
        QTest::newRow("a repeated host: the selected line")
            << QByteArray("dup.example 1\r\nx.example 2\r\ndup.example 3\r\n") << 2
            << QByteArray("dup.example 1\r\nx.example 2\r\n");
        QTest::newRow("last line without a line end") << QByteArray("a.example 1\r\nb.example 2") << 1
                                                      << QByteArray("a.example 1\r\n");
        // The remaining bytes are kept as they are, so a file with LF ends is not turned into one
        // with CRLF.
        QTest::newRow("LF lines stay LF") << QByteArray("a.example 1\nb.example 2\nc.example 3\n") << 1
                                          << QByteArray("a.example 1\nc.example 3\n");
        // An empty entry can be removed like any other, and exactly its line end goes from the
        // file.
        QTest::newRow("an empty entry") << QByteArray("a.example 1\r\n\r\nc.example 3\r\n") << 1
                                        << QByteArray("a.example 1\r\nc.example 3\r\n");
    }
    void removeServerRemovesTheSelectedLine()
    {
        QFETCH(QByteArray, servers);
        QFETCH(int, selected);
        QFETCH(QByteArray, remaining);
        open(servers);
        const int before = serverBox()->count();
        serverBox()->setCurrentIndex(selected);
        QCOMPARE(ModalWindowsOpenedBy([&] { click("Command4"); }), QStringList());
        QCOMPARE(ReadBytes(file("servers.ini")), remaining);
        QCOMPARE(serverBox()->count(), before - 1);
        // The box was changed in place. It must now list the same as a dialog that reads the
        // shortened file anew, so positions in the box and lines in the file still match for the
        // next removal.
        QCOMPARE(serverEntries(), ReadServerListOfDialog());
    }

    void removeServerOfAnUnlistedTextRemovesNothing()
    {
        open();
        // setEditText() changes the text alone and selects no entry, so Remove must not fall back
        // on the entry that was shown before.
        serverBox()->setEditText("not.listed.example");
        QVERIFY(ModalWindowsOpenedBy([&] { click("Command4"); }).isEmpty());
        QCOMPARE(ReadBytes(file("servers.ini")), ThreeServers);
        QCOMPARE(serverBox()->count(), 3);
    }

    void removeServerWhenTheFileIsGoneKeepsTheEntry()
    {
        open();
        QVERIFY(QFile::remove(file("servers.ini")));
        serverBox()->setCurrentIndex(0);
        // The line cannot be taken from a file that is gone, so the user is told and the box keeps
        // all three entries, as if nothing had been clicked.
        QCOMPARE(ModalWindowsOpenedBy([&] { click("Command4"); }), QStringList{"QMessageBox"});
        QCOMPARE(serverBox()->count(), 3);
        // The failed removal must not leave a new, empty server file behind.
        QVERIFY(!QFile::exists(file("servers.ini")));
    }

    void addServerThatCannotBeWrittenIsNotListed()
    {
        open();
        QVERIFY(QFile::remove(file("servers.ini")));
        QVERIFY(QDir().mkdir(file("servers.ini")));   // a folder in its place cannot be appended to
        click("Command3");
        AddServerDialog *add = m_dialog->addHostDialog();
        control<QLineEdit>("Text1", add)->setText("irc.new.example");
        control<QLineEdit>("Text2", add)->setText("6667");
        QCOMPARE(ModalWindowsOpenedBy([&] { click("Command1", add); }), QStringList{"QMessageBox"});
        QVERIFY(add->isVisible());
        // The list is extended only after the file was written, so the box does not offer a server
        // that would be missing at the next start.
        QVERIFY(!serverEntries().contains("irc.new.example"));
    }

    void fontPageRoundTripsThroughTheFile()
    {
        open();
        QString chosenFamily;
        const QStringList seen = AnswerModal([&] { click("Command6"); }, [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFontDialog *>(modal);
            if (!dialog)
                return false;
            // A family with a bold face, so that the dialog can keep the bold choice.
            dialog->setCurrentFont(QFont("DejaVu Sans", 14, QFont::Bold));
            // The family is read back from the font dialog, because a system without the font
            // asked for may offer another. The checks below then hold for whichever family was
            // chosen.
            chosenFamily = dialog->currentFont().family();
            dialog->accept();
            return true;
        });
        QCOMPARE(seen, QStringList{"QFontDialog"});
        QVERIFY(!chosenFamily.isEmpty());
        click("Command1");
        QCOMPARE(ini("FONT", "FONTNAME"), chosenFamily);
        QCOMPARE(ini("FONT", "FONTSIZE"), QStringLiteral("14"));
        QCOMPARE(ini("FONT", "FONTBOLD"), QStringLiteral("True"));

        // Read back as the client reads its settings, a fresh dialog shows the chosen font.
        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(file("tarvex2.ini")));
        QCOMPARE(reloaded.property("FontSize").toInt(), 14);
        QCOMPARE(reloaded.property("FontBold").toBool(), true);
        // `reloaded` is declared before this dialog, so it outlives the dialog that works on it.
        SetupDialog again(&reloaded, m_dir->path());
        again.show();
        // With the family above and the size 14, the text starts with the family name followed by
        // ", 14 pt".
        QVERIFY(control<QLabel>("Label_font", &again)->text().startsWith(chosenFamily + ", 14 pt"));
    }

    void fontDialogCancelledChangesNothing()
    {
        open();
        // The list has the class names of the modal windows that came up, so this also proves that
        // the button opens a font dialog.
        QCOMPARE(ModalWindowsOpenedBy([&] { click("Command6"); }), QStringList{"QFontDialog"});
        // Apply is clicked although nothing was chosen: it must write the loaded font again, not
        // an empty or default one.
        click("Command1");
        QCOMPARE(ini("FONT", "FONTNAME"), QStringLiteral("Courier New"));
        QCOMPARE(ini("FONT", "FONTSIZE"), QStringLiteral("11"));
        QCOMPARE(ini("FONT", "FONTBOLD"), QStringLiteral("True"));
    }

    void receiveFolderRoundTripsThroughTheFile()
    {
        open();
        const QString target = file("downloads");
        // The folder has to exist before the file dialog is sent there.
        QVERIFY(QDir().mkpath(target));
        const QStringList seen = AnswerModal([&] { click("Command5"); }, [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            dialog->setDirectory(target);   // nothing selected: the folder shown is the choice
            // accept() is protected in QFileDialog, so it is called by name as a slot. Queued, it
            // runs from the event loop after this function has returned and the dialog has been
            // sent to the new folder.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        });
        QCOMPARE(seen, QStringList{"QFileDialog"});
        QCOMPARE(control<QLineEdit>("Dir1")->text(), target);
        click("Command1");
        QCOMPARE(ini("DCC", "DCCSAVEDIR"), target);

        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(file("tarvex2.ini")));
        // The path must come back unchanged through the loader, not just stand in the file.
        QCOMPARE(reloaded.property("DCC_SaveDir").toString(), target);
    }

private:
    QStringList ReadServerListOfDialog() const;
};

// Builds a second dialog on the same settings and folder and reads its server box. m_dialog is
// left alone, so the caller can compare the two lists.
QStringList TestSetupDialog::ReadServerListOfDialog() const
{
    // What a freshly loaded dialog would list from the file now.
    SetupDialog fresh(m_settings.get(), m_dir->path());
    fresh.show();
    QStringList entries;
    auto *box = fresh.findChild<QComboBox *>(QStringLiteral("Combo1"));
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

QTEST_MAIN(TestSetupDialog)
#include "tst_setup_dialog.moc"
