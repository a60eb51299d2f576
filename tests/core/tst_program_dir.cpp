// Where the client keeps its files, and what a first start puts there.
#include "core/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates the parent folders first, since QFile does not: "scripts/required.scp" needs its
// "scripts". A failed QVERIFY marks the test as failed but returns only from this helper, so the
// caller goes on.
void WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The marker keeps a missing file apart from an empty one and shows up in the message of a failed
// comparison.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// Checks the choice of the program directory and the two ways it is filled: default files from the
// shared data, and files of an earlier build from beside the executable. The folders are temporary
// and are passed in as arguments, so the rows can describe an installation or a copy without
// setting one up. Files are given contents that tell where they came from, which shows whether one
// was copied, kept or left out.
class TestProgramDir : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows give the order of the choice: $TARVEX_HOME if set, the user's folder if there is
    // shared data, then the executable's folder if it can be written, and otherwise the user's
    // folder again.
    void choice_data()
    {
        // Places: "home" ($TARVEX_HOME), "exe" (a writable executable folder), "gone" (a folder
        // that does not exist, so not writable), "data" (a shared data folder), "user".
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("sharedData");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TARVEX_HOME wins over an installation") << "home" << "exe" << "data" << "home";
        QTest::newRow("TARVEX_HOME wins over a copy") << "home" << "exe" << "" << "home";
        // The executable's folder is writable here as well. It is the shared data that marks an
        // installation and sends the files to the user's folder.
        QTest::newRow("installed or build tree: per user") << "" << "exe" << "data" << "user";
        QTest::newRow("copied beside its files") << "" << "exe" << "" << "exe";
        QTest::newRow("copied into a folder it cannot write") << "" << "gone" << "" << "user";
        QTest::newRow("no executable folder") << "" << "" << "" << "user";
    }

    void choice()
    {
        QFETCH(QString, home);
        QFETCH(QString, executable);
        QFETCH(QString, sharedData);
        QFETCH(QString, expected);
        QTemporaryDir root;
        // Turns a place name from the row into a path below the temporary root. An empty name
        // stays an empty path, which stands for a place that is not given.
        const auto place = [&](const QString &name) -> QString {
            if (name.isEmpty())
                return {};
            // "gone" gets a path but no folder. Taking away write permission would be less
            // certain, as it does not hold back a test run as root.
            if (name != QLatin1String("gone"))
                QDir(root.path()).mkpath(name);
            return QDir(root.path()).filePath(name);
        };
        // The expected name goes through the same helper, so both sides are full paths. Calling it
        // twice for one name is harmless, because mkpath also succeeds on a folder that exists.
        QCOMPARE(ChooseProgramDirectory(place(home), place(executable), place(sharedData), place(QStringLiteral("user"))),
                 place(expected));
    }

    void sharedDataOfTheRunningExecutable()
    {
        // A test program has no share/tarvex2 beside its folder: it counts as a copy.
        QCOMPARE(SharedDataDirectory(), QString());
    }

    void defaultFiles_data()
    {
        // The program directory before the start: files it already holds, with their content.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("first start") << QStringList{} << QStringList{"required.scp", "user.scp", "tarv2.wav"};
        // One script of the user's own keeps both default scripts out: required.scp is missing
        // here and is still not copied. The sound is decided separately.
        QTest::newRow("first start, own script") << QStringList{"user.scp"} << QStringList{"tarv2.wav"};
        QTest::newRow("first start, own sound") << QStringList{"tarv2.wav"} << QStringList{"required.scp", "user.scp"};
        // tarvex2.ini marks a later start. Scripts missing by then stay missing, while a missing
        // sound is still supplied.
        QTest::newRow("later start without scripts") << QStringList{"tarvex2.ini"} << QStringList{"tarv2.wav"};
        QTest::newRow("later start, all there") << QStringList{"tarvex2.ini", "required.scp", "tarv2.wav"}
                                                << QStringList{};
    }

    void defaultFiles()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, copied);
        QTemporaryDir data;
        WriteFile(data.filePath("scripts/required.scp"), "Sub onChannelJoinEvent()\r\nEnd Sub\r\n");
        WriteFile(data.filePath("scripts/user.scp"), "' user code\r\n");
        WriteFile(data.filePath("sounds/tarv2.wav"), "RIFF chime");
        // The shared sound is made read-only because QFile::copy carries permissions over. Without
        // a further step the copy would be read-only too, which the last loop checks.
        QFile::setPermissions(data.filePath("sounds/tarv2.wav"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
        QTemporaryDir program;
        for (const QString &name : existing)
            WriteFile(program.filePath(name), "own " + name.toUtf8());

        // The returned list is compared with its order: the scripts come before the sound.
        QCOMPARE(ProvideDefaultFiles(program.path(), data.path()), copied);

        // Maps each name in the program directory to its source. The "scripts" and "sounds"
        // folders are not recreated there.
        const QMap<QString, QString> sources{{"required.scp", "scripts/required.scp"},
                                             {"user.scp", "scripts/user.scp"},
                                             {"tarv2.wav", "sounds/tarv2.wav"}};
        // Each default file is in one of three states. In the row "first start, own script",
        // user.scp still reads "own user.scp", tarv2.wav equals the shared one, and required.scp
        // must not exist.
        for (auto source = sources.begin(); source != sources.end(); ++source) {
            const QString target = program.filePath(source.key());
            if (existing.contains(source.key()))
                QCOMPARE(ReadFile(target), "own " + source.key().toUtf8());
            else if (copied.contains(source.key()))
                QCOMPARE(ReadFile(target), ReadFile(data.filePath(source.value())));
            else
                QVERIFY2(!QFile::exists(target), qPrintable(target));
        }
        // The copies are the user's own files, which the editor may write.
        for (const QString &name : copied)
            QVERIFY(QFile::permissions(program.filePath(name)) & QFileDevice::WriteOwner);
    }

    // The settings file decides whether anything is taken over: tarvex2.ini must be beside the
    // executable and not yet in the program directory.
    void earlierFilesBesideTheExecutable_data()
    {
        QTest::addColumn<QStringList>("earlier");  // files in the executable's folder
        QTest::addColumn<QStringList>("present");  // files already in the program directory
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("settings of an earlier build move along")
            << QStringList{"tarvex2.ini", "servers.ini", "user.scp", "tarvex2"} << QStringList{}
            << QStringList{"tarvex2.ini", "servers.ini", "user.scp"};
        // Its own tarvex2.ini stops the whole takeover, so user.scp is not copied either, although
        // it is missing there.
        QTest::newRow("the program directory has its own settings")
            << QStringList{"tarvex2.ini", "user.scp"} << QStringList{"tarvex2.ini"} << QStringList{};
        QTest::newRow("no earlier settings") << QStringList{"user.scp"} << QStringList{} << QStringList{};
        // Once the takeover happens, each file is judged by itself: tarvex2.ini is copied, while
        // the user.scp already there is kept.
        QTest::newRow("own scripts are kept") << QStringList{"tarvex2.ini", "user.scp"} << QStringList{"user.scp"}
                                             << QStringList{"tarvex2.ini"};
    }

    void earlierFilesBesideTheExecutable()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QStringList, present);
        QFETCH(QStringList, copied);
        QTemporaryDir executableFolder;
        QTemporaryDir program;
        // The words "earlier" and "own" in the contents show, for a name found in both folders,
        // which of the two files is there afterwards.
        for (const QString &name : earlier)
            WriteFile(executableFolder.filePath(name), "earlier " + name.toUtf8());
        for (const QString &name : present)
            WriteFile(program.filePath(name), "own " + name.toUtf8());
        QCOMPARE(AdoptEarlierFiles(program.path(), executableFolder.path()), copied);
        for (const QString &name : copied)
            QCOMPARE(ReadFile(program.filePath(name)), "earlier " + name.toUtf8());
        for (const QString &name : present)
            QCOMPARE(ReadFile(program.filePath(name)), "own " + name.toUtf8());
        QVERIFY(!QFile::exists(program.filePath("tarvex2")));   // the program itself stays
        // A copied client can have its own folder as program directory, as "copied beside its
        // files" shows. Source and target are then the same, and nothing may be reported as
        // copied.
        QCOMPARE(AdoptEarlierFiles(executableFolder.path(), executableFolder.path()), QStringList());
    }

    // An empty path is what SharedDataDirectory gives for a copy, so it has to be accepted. The
    // folder is listed as well, to show that nothing was written without being reported.
    void noSharedDataCopiesNothing()
    {
        QTemporaryDir program;
        QCOMPARE(ProvideDefaultFiles(program.path(), QString()), QStringList());
        QCOMPARE(QDir(program.path()).entryList(QDir::Files), QStringList());
    }
};

// Only files and paths are tested, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestProgramDir)
#include "tst_program_dir.moc"
