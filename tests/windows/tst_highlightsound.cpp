// The highlight sound through the sound module, loaded on the first sound only.
#include "windows/HighlightSound.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestHighlightSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsTheModuleOnTheFirstSound()
    {
        HighlightSound sound;
        QSignalSpy problems(&sound, &HighlightSound::cannotPlay);
        QVERIFY(!sound.isModuleLoaded());
        sound.play(QStringLiteral(TARVEX_BUILD_DATADIR "/sounds/tarv2.wav"));
        QVERIFY(sound.isModuleLoaded());
        // The player reports a failure on its own time: nothing marks that it has none.
        QTest::qWait(1000);
        QCOMPARE(problems.size(), 0);
    }

    void aFileThatIsNoSoundCannotBePlayed()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tarv2.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is no WAV file, just text\n").repeated(20));
        file.close();
        HighlightSound sound;
        QSignalSpy problems(&sound, &HighlightSound::cannotPlay);
        sound.play(path);
        QTRY_COMPARE(problems.size(), 1);
        QCOMPARE(problems[0][0].toString(), path);
        // Tried again at the next sound: the file may have been replaced since.
        sound.play(path);
        QTRY_COMPARE(problems.size(), 2);
    }
};

QTEST_MAIN(TestHighlightSound)
#include "tst_highlightsound.moc"
