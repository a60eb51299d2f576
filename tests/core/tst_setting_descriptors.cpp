// One row per setting of the descriptor table: its default, a round trip through the file, and
// the values its range refuses, from the file and from Setup.
#include "core/Settings.h"
#include "core/SettingsNotifier.h"
#include "tests/support/ScratchFile.h"
#include "text/IniFile.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(const SettingDescriptor *)

namespace {
QVariant ValueIn(const QList<SettingValue> &values, const QString &property)
{
    for (const SettingValue &value : values)
        if (value.property == property)
            return value.value;
    return {};
}

// A valid value that differs from the default.
QVariant OtherValue(const SettingDescriptor &setting)
{
    switch (setting.kind) {
    case SettingKind::Text:
        return QStringLiteral("other value ä");
    case SettingKind::YesNo:
        return !setting.defaultValue.toBool();
    case SettingKind::Integer:
    case SettingKind::Count:
        return setting.defaultValue.toInt() == setting.maximum ? setting.minimum : setting.maximum;
    }
    return {};
}

bool IsNumber(const SettingDescriptor &setting)
{
    return setting.kind == SettingKind::Integer || setting.kind == SettingKind::Count;
}
} // namespace

class TestSettingDescriptors : public QObject
{
    Q_OBJECT

    ScratchFile m_file{QStringLiteral("tarvex2.ini")};

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_file.isValid());
        m_file.remove();
    }

    void everySetting_data()
    {
        QTest::addColumn<const SettingDescriptor *>("setting");
        for (const SettingDescriptor &setting : SettingDescriptors())
            if (!setting.key.isEmpty())
                QTest::newRow(qPrintable(setting.property)) << &setting;
    }

    void everySetting()
    {
        QFETCH(const SettingDescriptor *, setting);
        QVERIFY(!setting->section.isEmpty());
        QCOMPARE(setting->defaultValue.typeId(), OtherValue(*setting).typeId());
        if (IsNumber(*setting)) {
            QVERIFY(setting->minimum <= setting->maximum);
            QVERIFY(setting->defaultValue.toInt() >= setting->minimum
                    && setting->defaultValue.toInt() <= setting->maximum);
        }

        // A first start writes the default, and it reads back as the default.
        QVERIFY(CompleteSettingsFile(m_file.path()));
        IniFile ini(m_file.path());
        QCOMPARE(ValueIn(ReadSettings(ini), setting->property), setting->defaultValue);

        // Another value goes under the setting's key and comes back, of the property's type.
        const QVariant other = OtherValue(*setting);
        QVERIFY(WriteSettings(ini, {{setting->property, other}}));
        QVERIFY(!ini.read(setting->section, setting->key).isEmpty() || other.toString().isEmpty());
        const QVariant read = ValueIn(ReadSettings(ini), setting->property);
        QCOMPARE(read.typeId(), other.typeId());
        QCOMPARE(read, other);

        // Setup accepts the value's text and refuses what lies outside the range, naming the field.
        QCOMPARE(ParseSettingInput(*setting, SettingFileText(other)).value, other);
        if (IsNumber(*setting)) {
            for (const int outside : {setting->minimum - 1, setting->maximum + 1}) {
                const SettingInput refused = ParseSettingInput(*setting, QString::number(outside));
                QVERIFY(!refused.value.isValid());
                QVERIFY2(!setting->label.isEmpty() && refused.error.contains(u'"' + setting->label + u'"'),
                         qPrintable(refused.error));
                // The same value in the file is not taken either.
                QVERIFY(ini.write(setting->section, setting->key, QString::number(outside)));
                QCOMPARE(ValueIn(ReadSettings(ini), setting->property), setting->defaultValue);
            }
            QVERIFY(!ParseSettingInput(*setting, QStringLiteral("many")).error.isEmpty());
        }
        if (setting->kind == SettingKind::YesNo)
            QVERIFY(!ParseSettingInput(*setting, QStringLiteral("maybe")).error.isEmpty());
    }

    void keysAreUnique()
    {
        QSet<QString> keys;
        for (const SettingDescriptor &setting : SettingDescriptors()) {
            if (setting.key.isEmpty())
                continue;
            const QString where = setting.section + u'/' + setting.key;
            QVERIFY2(!keys.contains(where), qPrintable(where));
            keys.insert(where);
        }
    }

    void notifierSetsOnlyWhatTakesEffectNow()
    {
        QObject client;
        client.setProperty("HighLight", QStringLiteral("old"));
        client.setProperty("NickName", QStringLiteral("InUse"));
        client.setProperty("CLR_KICK", 4);
        QSignalSpy changed(SettingsNotifier::instance(), &SettingsNotifier::settingChanged);
        QSignalSpy applied(SettingsNotifier::instance(), &SettingsNotifier::settingsApplied);
        SettingsNotifier::instance()->apply(&client, {{"NickName", "Next"}, {"CLR_KICK", 4}, {"HighLight", "new"},
                                                      {"IdentdName", "later"}});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("HighLight"));
        QCOMPARE(applied.size(), 1);
        QCOMPARE(client.property("HighLight").toString(), QStringLiteral("new"));
        QCOMPARE(client.property("NickName").toString(), QStringLiteral("InUse"));
        QVERIFY(!client.property("IdentdName").isValid());
    }

    void timeStampFormat()
    {
        QCOMPARE(EffectiveTimeStampFormat(true, QString()), SettingDefault(u"TimeStampFormat").toString());
        QCOMPARE(EffectiveTimeStampFormat(true, QStringLiteral("HH")), QStringLiteral("HH"));
        QCOMPARE(EffectiveTimeStampFormat(false, QStringLiteral("HH")), QString());
    }

    // The login name (set by main below) made fit for a server: only nick characters, not
    // starting with a digit or "-", at most 15 of them; the user name is its lower case.
    void theDefaultNickComesFromTheLoginName()
    {
        QCOMPARE(SettingDefault(u"NickName").toString(), QStringLiteral("John_[x]`doe{1}"));
        QCOMPARE(SettingDefault(u"Username").toString(), QStringLiteral("john_[x]`doe{1}"));
    }
};

int main(int argc, char *argv[])
{
    qputenv("USER", QStringLiteral("9-Jo.hn_[x] `doe{1}|\u00FC-long-name").toUtf8());
    QCoreApplication app(argc, argv);
    TestSettingDescriptors test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setting_descriptors.moc"
