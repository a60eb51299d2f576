// A hostile script against the client: an event procedure that never ends is stopped at the
// script time limit with the usual script error, even when its loop body runs no statement.
#include "core/ScriptManager.h"
#include "FakeWindows.h"
#include "TestEvents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestHostileScripts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endlessEventIsStoppedAtTheLimit_data()
    {
        QTest::addColumn<QString>("loop");
        QTest::newRow("Do: Loop") << QStringLiteral("Do: Loop");
        QTest::newRow("While True: Wend") << QStringLiteral("While True: Wend");
        QTest::newRow("For to 1E15 with an empty body") << QStringLiteral("For i = 1 To 1E15: Next");
    }

    void endlessEventIsStoppedAtTheLimit()
    {
        QFETCH(QString, loop);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile script(QDir(dir.path()).filePath(QStringLiteral("required.scp")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("Sub onChannelMessageEvent(szSender, szChannel, szLine)\r\n%1\r\nEnd Sub\r\n")
                         .arg(loop).toUtf8());
        script.close();

        QStringList boxes;
        ScriptManager::Ui ui;
        QList<ScriptManager::ErrorPlace> places;
        ui.warning = [&](const QString &title, const QString &text, const ScriptManager::ErrorPlace &place) {
            boxes.append(title + u'|' + text);
            places.append(place);
        };
        ClientFixture fixture(dir.path(), {QStringLiteral("CLIENT/NICKNAME=tarvex"), IdentPortSetting()}, true,
                              ScriptManager::factory(ui));
        ClientManager &client = *fixture.client;
        QVERIFY(client.ResetScriptEngine());
        QVERIFY(fixture.join(QStringLiteral("#tarvex")));

        QElapsedTimer timer;
        timer.start();
        client.handleChannelMessage(TestEvents::channelMessage(QStringLiteral("bob"), QStringLiteral("#tarvex"), QStringLiteral("hi")));
        qInfo("stopped after %lld ms (limit %d ms)", qlonglong(timer.elapsed()), ScriptManager::RunTimeLimitMs);
        QCOMPARE(boxes, QStringList{QStringLiteral("Script Error|There was an error in your script! ") + loop});
        QCOMPARE(places.first().line, 2);
        QVERIFY2(places.first().description.startsWith(QStringLiteral("Script stopped")), qPrintable(places.first().description));
        QVERIFY(fixture.channel(QStringLiteral("#tarvex"))->out.last().contains(QStringLiteral("hi")));
        // The client goes on: later events are handled, the scripts stay on.
        client.handleJoin(TestEvents::joined(QStringLiteral("carol"), QStringLiteral("#tarvex")));
        QVERIFY(fixture.channel(QStringLiteral("#tarvex"))->nicks.has(QStringLiteral("carol")));
        QVERIFY(client.scripts()->isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestHostileScripts)
#include "tst_hostile_scripts.moc"
