// kill -9 during a first start's settings write: the file is then either absent or complete,
// and the next start completes what is missing.
#include "core/Settings.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// The keys of the table that the file lacks.
QStringList MissingKeys(const QString &path)
{
    const IniFile ini(path);
    QStringList missing;
    for (const SettingRow &row : SettingsTable())
        if (!row.key.isEmpty() && !ini.keys(row.section).contains(row.key, Qt::CaseInsensitive))
            missing << row.section + QLatin1Char('/') + row.key;
    return missing;
}
} // namespace

class TestSettingsKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedFirstStartsLeaveNoPartialFile()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        int filesSeen = 0;
        for (int round = 0; round < 40; ++round) {
            const QString runs = QDir(root.path()).filePath(QString::number(round));
            QVERIFY(QDir().mkpath(runs));
            QProcess child;
            child.start(QStringLiteral(FIRST_STARTS), {runs});
            QVERIFY2(child.waitForReadyRead(10000), qPrintable(child.errorString()));
            QTest::qWait(int(QRandomGenerator::global()->bounded(1, 40)));
            child.kill();   // SIGKILL: nothing of the child's runs after this
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // The last folder is where the kill struck: its file is absent or complete.
            const QStringList starts = QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QVERIFY(!starts.isEmpty());
            for (const QString &start : starts) {
                const QString path = QDir(QDir(runs).filePath(start)).filePath(QStringLiteral("tarvex2.ini"));
                if (!QFileInfo::exists(path))
                    continue;
                ++filesSeen;
                QVERIFY2(MissingKeys(path).isEmpty(),
                         qPrintable(path + QStringLiteral(" lacks ") + MissingKeys(path).join(u' ')));
            }
            // The next start of the folder the kill struck leaves a complete file.
            int last = 0;
            for (const QString &start : starts)
                last = std::max(last, start.toInt());
            const QString struck = QDir(QDir(runs).filePath(QString::number(last))).filePath(QStringLiteral("tarvex2.ini"));
            QVERIFY(CompleteSettingsFile(struck));
            QVERIFY(MissingKeys(struck).isEmpty());
        }
        QVERIFY(filesSeen > 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settings_kill.moc"
