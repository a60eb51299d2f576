// The DCC Connections page of Setup on its own: the bandwidth limits and the auto-accept
// senders it shows and writes.

#include "core/Settings.h"
#include "dialogs/DccConnectionsPage.h"
#include "text/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// Runs one settings round trip with plain QObjects as the settings store. fill() copies the
// dynamic properties into the page's controls, collect() turns the controls back into a list of
// SettingValue, WriteSettings puts that list into an ini file, and LoadSettingsInto reads the file
// into a second object for comparison.
class TestDccConnectionsPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void limitsAndAutoAcceptRoundTrip()
    {
        QObject settings;
        settings.setProperty("DCC_SendLimit", 250);
        settings.setProperty("DCC_ReceiveLimit", 0);
        settings.setProperty("DCC_AutoAccept", false);
        settings.setProperty("DCC_AutoAcceptMasks", QStringLiteral("alice"));
        DccConnectionsPage page;
        page.fill(&settings);
        auto *send = page.findChild<QSpinBox *>(QStringLiteral("DccSendLimit"));
        auto *receive = page.findChild<QSpinBox *>(QStringLiteral("DccReceiveLimit"));
        auto *autoAccept = page.findChild<QCheckBox *>(QStringLiteral("DccAutoAccept"));
        auto *masks = page.findChild<QLineEdit *>(QStringLiteral("DccAutoAcceptMasks"));
        QVERIFY(send && receive && autoAccept && masks);
        QCOMPARE(send->value(), 250);
        // A limit of 0 is displayed as words, so the text is compared here and not the number.
        QCOMPARE(receive->text(), QStringLiteral("no limit"));
        QVERIFY(!autoAccept->isChecked());
        QVERIFY(!masks->isEnabled());   // off by default, and its list with it
        QCOMPARE(masks->text(), QStringLiteral("alice"));

        receive->setValue(1500);
        autoAccept->setChecked(true);
        QVERIFY(masks->isEnabled());
        // Stray blanks are typed on purpose: two in front, three between the masks, one behind.
        // They must come back as one space between the two masks.
        masks->setText(QStringLiteral("  alice   bob!*@*.example.org "));
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("tarvex2.ini")));
        QList<SettingValue> values;
        QVERIFY(page.collect(&page, values));
        QVERIFY(WriteSettings(ini, values));
        // A new object without properties, so the values compared below can only have come from
        // the file. The send limit was not touched on the page and must still be 250.
        QObject reloaded;
        LoadSettingsInto(&reloaded, IniFile(dir.filePath(QStringLiteral("tarvex2.ini"))));
        QCOMPARE(reloaded.property("DCC_SendLimit").toInt(), 250);
        QCOMPARE(reloaded.property("DCC_ReceiveLimit").toInt(), 1500);
        QCOMPARE(reloaded.property("DCC_AutoAccept").toBool(), true);
        QCOMPARE(reloaded.property("DCC_AutoAcceptMasks").toString(), QStringLiteral("alice bob!*@*.example.org"));
    }
};

QTEST_MAIN(TestDccConnectionsPage)
#include "tst_dcc_connections_page.moc"
