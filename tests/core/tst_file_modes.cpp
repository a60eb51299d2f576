// The program folder and every file the client writes are its user's alone from the first
// write, whatever the umask says.
#include "core/ChatLog.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"
#include "text/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// The permission bits as the file system has them (owner, group, others).
int ModeOf(const QString &path)
{
    // The word struct is needed because a function named stat exists as well.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
} // namespace

// The tests share one temporary folder, but each works in a path of its own below it.
class TestFileModes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // The umask belongs to the whole process and is set before any file is made. Under a stricter
    // one such as 077 the modes would come out private by themselves, and the tests would prove
    // nothing.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ::umask(022);   // the usual umask, which would give 755 folders and 644 files
    }

    void programFolderAndFirstSettingsFile()
    {
        // Neither "home" nor "config" exists yet, so ProgramDirectory() has to create both levels.
        const QString home = QDir(m_dir.path()).filePath(QStringLiteral("home/config"));
        qputenv("TARVEX_HOME", home.toUtf8());
        QCOMPARE(ProgramDirectory(), home);
        QCOMPARE(ModeOf(home), 0700);
        // Sets the folder to 0705, which lets others list and enter it.
        QVERIFY(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther));
        ProgramDirectory();   // a folder an earlier version left open is closed
        QCOMPARE(ModeOf(home), 0700);

        QVERIFY(CompleteSettingsFile(ProgramFile(SettingsFileName())));   // a first start
        QCOMPARE(ModeOf(ProgramFile(SettingsFileName())), 0600);
        qunsetenv("TARVEX_HOME");
    }

    void everyIniWriteKeepsTheFilePrivate()
    {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("open.ini"));
        QFile open(path);
        QVERIFY(open.open(QIODevice::WriteOnly));
        open.write("[A]\nB=1\n");
        open.close();
        // Confirms the starting point, 0666 without the bits of 022. Without this check the next
        // one could pass on a file that was private all along.
        QCOMPARE(ModeOf(path), 0644);
        QVERIFY(IniFile(path).write(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("2")));
        QCOMPARE(ModeOf(path), 0600);
    }

    void chatLogsAndTheirFolders()
    {
        ChatLog log;
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("logs"));
        log.setFolder(folder);
        QVERIFY(log.write(QStringLiteral("irc.example.org"), QStringLiteral("#chan"), QDateTime::currentDateTime(),
                          QStringLiteral("hello")));
        const QString file = log.filePath(QStringLiteral("irc.example.org"), QStringLiteral("#chan"));
        QCOMPARE(ModeOf(file), 0600);
        // The folder checked is the one that holds the log file, as filePath() gives it, which
        // need not be the folder that was set.
        QCOMPARE(ModeOf(QFileInfo(file).path()), 0700);
    }

    void copiedDefaultFiles()
    {
        const QString shared = QDir(m_dir.path()).filePath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/scripts")));
        QFile script(shared + QStringLiteral("/scripts/user.scp"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("' a script\r\n");
        script.close();
        // Makes the source 0444. A plain copy would take over that mode, leaving the script
        // readable by others and its owner unable to edit it.
        QVERIFY(QFile::setPermissions(script.fileName(), QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                             | QFileDevice::ReadOther));
        const QString target = QDir(m_dir.path()).filePath(QStringLiteral("fresh"));
        QVERIFY(QDir().mkpath(target));
        // The result lists the provided files by bare name, without the "scripts" folder they came
        // from.
        QCOMPARE(ProvideDefaultFiles(target, shared), QStringList{QStringLiteral("user.scp")});
        QCOMPARE(ModeOf(QDir(target).filePath(QStringLiteral("user.scp"))), 0600);
    }
};

QTEST_GUILESS_MAIN(TestFileModes)
#include "tst_file_modes.moc"
