// Inputs that fuzzing found to crash or misbehave, kept so that they never come back.
#include "vbs/VbsEngine.h"

#include <QTest>

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptSyntaxErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("number");
        // A class field's array bound beyond a Long was converted to int unchecked.
        QTest::newRow("huge class field bound")
            << QStringLiteral("Class C\n  Private mbe( 0777777777777777777777777777777777777777777777777777777777777777777777777777.\nEnd Class\n")
            << 1026;
    }

    void scriptSyntaxErrors()
    {
        QFETCH(QString, code);
        QFETCH(int, number);
        VbsEngine engine;
        QList<VbsError> errors;
        engine.setErrorHandler([&](const VbsError &e) { errors.append(e); });
        QVERIFY(!engine.addCode(code));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().isSyntaxError);
        QCOMPARE(errors.first().number, number);
    }
};

QTEST_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
