// Runs every script fixture through the engine: one row per fixture. A fixture passes when it
// loads and runs without an error, every ok() holds, and its Echo lines match NAME.out if present.
#include "vbs/VbsEngine.h"
#include "tests/vbs/ScriptTestHost.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestVbsScripts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixture_data();
    void fixture();
};

static QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void TestVbsScripts::fixture_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(VBS_SCRIPTS));
    const QStringList files = dir.entryList({QStringLiteral("*.vbs")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
}

void TestVbsScripts::fixture()
{
    QFETCH(QString, path);
    ScriptTestHost host;
    VbsEngine engine;
    QStringList errors;
    engine.setErrorHandler([&](const VbsError &e) {
        errors << QStringLiteral("line %1: error %2 %3: %4").arg(e.line).arg(e.number).arg(e.description, e.lineText.trimmed());
    });
    QVERIFY(engine.addObject(QStringLiteral("Test"), &host, true));
    engine.addCode(readText(path));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QVERIFY2(host.failures.isEmpty(), qPrintable(QStringLiteral("failed: ") + host.failures.join(QStringLiteral("; "))));
    QString expectedPath = path;
    expectedPath.replace(QStringLiteral(".vbs"), QStringLiteral(".out"));
    if (QFile::exists(expectedPath)) {
        const QStringList expected = readText(expectedPath).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(host.output, expected);
    } else {
        QVERIFY2(host.checks > 0, "a fixture must check something");
    }
}

QTEST_GUILESS_MAIN(TestVbsScripts)
#include "tst_vbsscripts.moc"
