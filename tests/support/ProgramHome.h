#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Settings are given as "SECTION/KEY=value" lines, as the user's tarvex2.ini holds them.

// Writes the settings into an INI file (made when missing).
void WriteSettings(const QString &path, const QStringList &settings);
// The ident responder's port for a test client: a free one, never the privileged 113.
QString IdentPortSetting();
// What a test user is: server, nick (also the alternative nick with "_", the highlight word and
// the user name), retries, a free ident port.
QStringList UserSettings(const QString &server, const QString &nick, int retries);

// A client's program folder in a temporary folder of the test's own: its tarvex2.ini, its
// scripts, a "downloads" folder for received files.
//
//   ProgramHome home;
//   home.writeSettings(UserSettings(address, "tester", 0));
//   home.writeScript("user.scp", "Sub Main()\n...");
//   home.makeCurrent();   // TARVEX_HOME points here: a main window made now uses it
class ProgramHome
{
public:
    ProgramHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString iniPath() const { return filePath(QStringLiteral("tarvex2.ini")); }
    QString downloads() const { return filePath(QStringLiteral("downloads")); }

    void writeSettings(const QStringList &settings) const { WriteSettings(iniPath(), settings); }
    // Writes a file as it is / a script file, whose LF line ends become CR LF as scripts have them.
    bool writeFile(const QString &name, const QByteArray &bytes) const;
    bool writeScript(const QString &name, const QByteArray &text) const;
    // Points TARVEX_HOME here, for the program that starts next.
    void makeCurrent() const;

private:
    QTemporaryDir m_dir;
};
