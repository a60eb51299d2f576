// Where a connection goes: a server's own section, its servers.ini line and the defaults;
// irc:// addresses; what "/server" hands the session.
#include "core/IrcUrl.h"
#include "core/SecretStore.h"
#include "core/ServerProfile.h"
#include "FakeWindows.h"
#include "protocol/IrcEngine.h"
#include "tests/support/ScratchFile.h"
#include "text/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestServerProfile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");   // 0: not a port
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << "6667" << 6667 << false;
        QTest::newRow("plus is TLS") << "+6697" << 6697 << true;
        // Blanks around the text are dropped before the sign is looked at.
        QTest::newRow("blanks") << " +7000 " << 7000 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        // One above 65535, the highest port number there is.
        QTest::newRow("too big") << "65536" << 0 << false;
        QTest::newRow("word") << "ssl" << 0 << false;
        QTest::newRow("sign only") << "+" << 0 << false;
        // Only one plus is taken as the TLS sign; what follows it must be a number by itself.
        QTest::newRow("two signs") << "++6697" << 0 << false;
    }
    void portText()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QFETCH(bool, tls);
        const std::optional<PortText> parsed = ParsePortText(text);
        // A 0 in the port column stands for text that must give no value at all, so port and tls
        // are compared only when there is one.
        QCOMPARE(parsed.has_value(), port != 0);
        if (parsed) {
            QCOMPARE(parsed->port, port);
            QCOMPARE(parsed->tls, tls);
        }
    }

    // PORT and TLS: the section first, then servers.ini, then the defaults.
    void portAndTls_data()
    {
        QTest::addColumn<QStringList>("section");   // KEY=value lines of [SERVER irc.example.net]
        QTest::addColumn<QByteArray>("serverList");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::newRow("nothing anywhere") << QStringList{} << QByteArray() << 6667 << false;
        // The default port depends on TLS: 6697 with it, 6667 without.
        QTest::newRow("TLS alone: its port") << QStringList{"TLS=True"} << QByteArray() << 6697 << true;
        QTest::newRow("servers.ini port") << QStringList{} << QByteArray("irc.example.net 7000\r\n") << 7000 << false;
        // An empty TLS key counts as not set, so the plus in servers.ini decides. The host is also
        // found in another case and on the second line.
        QTest::newRow("servers.ini +port") << QStringList{"TLS="} << QByteArray("other.net 1\r\nIRC.EXAMPLE.NET +6697\r\n")
                                           << 6697 << true;
        QTest::newRow("section wins") << QStringList{"PORT=6900", "TLS=False"}
                                      << QByteArray("irc.example.net +6697\r\n") << 6900 << false;
        // Port and TLS are settled separately: the number still comes from servers.ini while the
        // section's key overrules its plus.
        QTest::newRow("TLS key over the plus") << QStringList{"TLS=False"} << QByteArray("irc.example.net +6697\r\n")
                                               << 6697 << false;
        // A port that cannot be read is treated as absent, and the default that takes its place is
        // the one for TLS.
        QTest::newRow("unreadable port: default") << QStringList{"PORT=abc", "TLS=True"} << QByteArray() << 6697 << true;
    }
    void portAndTls()
    {
        QFETCH(QStringList, section);
        QFETCH(QByteArray, serverList);
        ScratchFile settings(QStringLiteral("tarvex2.ini"));
        ScratchFile list(QStringLiteral("servers.ini"));
        QStringList lines;
        // WriteSettings takes each entry as section/KEY=value, so the row's bare keys get the
        // section name in front.
        for (const QString &line : section)
            lines.append(QStringLiteral("SERVER irc.example.net/") + line);
        WriteSettings(settings.path(), lines);
        // With no list in the row the file is never written, so those rows also cover a
        // servers.ini that does not exist.
        if (!serverList.isEmpty())
            list.write(serverList);
        const ServerProfile profile =
            ReadServerProfile(IniFile(settings.path()), list.path(), QStringLiteral("irc.example.net"));
        // QTEST compares the value with the column of that name in the current row.
        QTEST(profile.port, "port");
        QTEST(profile.tls, "tls");
    }

    void loginKeys()
    {
        ScratchFile settings(QStringLiteral("tarvex2.ini"));
        // The entry for other.net is there to show that another server's section does not leak
        // into the profile read below.
        WriteSettings(settings.path(), {"SERVER irc.example.net/PASSWORD=serverpw", "SERVER irc.example.net/SASL=plain",
                                        "SERVER irc.example.net/ACCOUNT=me", "SERVER irc.example.net/SASLPASSWORD=pw",
                                        "SERVER irc.example.net/CERTFILE=/home/me/me.pem",
                                        "SERVER irc.example.net/FINGERPRINT=AB:CD", "SERVER irc.example.net/SASLREQUIRED=True",
                                        "SERVER other.net/ACCOUNT=someone-else"});
        const ServerProfile p = ReadServerProfile(IniFile(settings.path()), QString(), QStringLiteral("irc.example.net"));
        QCOMPARE(p.password, "serverpw");
        // Written as plain in the file, the mechanism name comes back in capitals.
        QCOMPARE(p.sasl, "PLAIN");
        QCOMPARE(p.account, "me");
        QCOMPARE(p.saslPassword, "pw");
        QCOMPARE(p.certFile, "/home/me/me.pem");
        QCOMPARE(p.fingerprint, "AB:CD");
        QVERIFY(p.saslRequired);
        // A host without a section gets empty login values, and SASL is not required for it.
        const ServerProfile none = ReadServerProfile(IniFile(settings.path()), QString(), QStringLiteral("third.org"));
        QVERIFY(none.account.isEmpty() && none.sasl.isEmpty() && !none.saslRequired);
    }

    void ircUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QStringList>("channels");
        // Port 0 means the address named none; a row without a number does not get 6667 at this
        // stage.
        QTest::newRow("host only") << "irc://irc.example.net" << true << "irc.example.net" << 0 << false << QStringList{};
        QTest::newRow("port and channels") << "irc://127.0.0.1:6667/#a,#b" << true << "127.0.0.1" << 6667 << false
                                           << QStringList{"#a", "#b"};
        QTest::newRow("ircs") << "ircs://irc.example.net:6697/" << true << "irc.example.net" << 6697 << true << QStringList{};
        // A name without # gets one. In the second name %23 is decoded to # first, so it does not
        // get another.
        QTest::newRow("channel without #") << "irc://h/chan,%23other" << true << "h" << 0 << false
                                           << QStringList{"#chan", "#other"};
        // The brackets only part the address from the port and are not kept in the host.
        QTest::newRow("IPv6") << "irc://[::1]:7000/#x" << true << "::1" << 7000 << false << QStringList{"#x"};
        QTest::newRow("other scheme") << "http://irc.example.net" << false << "" << 0 << false << QStringList{};
        QTest::newRow("no host") << "irc://:6667/#a" << false << "" << 0 << false << QStringList{};
        QTest::newRow("bad port") << "irc://h:99999" << false << "" << 0 << false << QStringList{};
        // Decoded, %0D%0A is a line break, and QUIT would reach the server as a command of its
        // own. Only the channel holding it is dropped: the address stays valid and #b is kept.
        QTest::newRow("line break in channel dropped") << "irc://h/%23a%0D%0AQUIT,#b" << true << "h" << 0 << false
                                                       << QStringList{"#b"};
    }
    void ircUrls()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<IrcUrl> url = ParseIrcUrl(text);
        QCOMPARE(url.has_value(), valid);
        // The remaining columns mean nothing for an address that was refused.
        if (!url)
            return;
        QTEST(url->host, "host");
        QTEST(url->port, "port");
        QTEST(url->tls, "tls");
        QTEST(url->channels, "channels");
    }

    // What the session is given for a "/server" line and the server's section.
    void serverCommand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        // The port and TLS come from the section that serverCommand writes for this host; the
        // other hosts in the rows have none.
        QTest::newRow("host: its own settings") << "/server tls.example.net" << "tls.example.net" << 7070 << true;
        QTest::newRow("plus port") << "/server plain.example.net +7000" << "plain.example.net" << 7000 << true;
        QTest::newRow("-tls without port") << "/server -tls plain.example.net" << "plain.example.net" << 6697 << true;
        // The switch keeps the port typed after it; 6697 is used only where no port is given, as
        // in the row above.
        QTest::newRow("-tls with port") << "/server -tls plain.example.net 9999" << "plain.example.net" << 9999 << true;
        QTest::newRow("port given: no TLS") << "/server plain.example.net 6668" << "plain.example.net" << 6668 << false;
        QTest::newRow("unknown host") << "/server new.example.net" << "new.example.net" << 6667 << false;
    }
    void serverCommand()
    {
        QFETCH(QString, typed);
        // Declared before the fixture and so destroyed after it: the folder outlasts the client
        // working in it.
        QTemporaryDir folder;
        ClientFixture f(folder.path(), ClientSettings({"SERVER tls.example.net/PORT=7070",
                                                       "SERVER tls.example.net/TLS=True"}));
        f.client->ProcessUserCommands(&f.console(), typed, QString());
        // The session is there as soon as the command returns, so its host, port and TLS are
        // compared without waiting for a connection to a host that need not answer.
        QVERIFY(f.client->irc());
        QTEST(f.client->irc()->serverName(), "host");
        QTEST(f.client->irc()->serverPort(), "port");
        QTEST(f.client->irc()->tls(), "tls");
        // Ends the attempt to connect that the command started, before the fixture goes.
        f.client->DisconnectFromIrc();
    }

    // A settings file without names (written by hand for one server) still registers a nick.
    void missingNamesTakeTheDefaults()
    {
        QTemporaryDir folder;
        // No nick, user name or real name is given, so what is sent below has to come from the
        // defaults.
        ClientFixture f(folder.path(), {IdentPortSetting(), "SERVER 127.0.0.1/TLS=False"});
        FakeIrcServer server;
        f.client->OpenIrcUrl(QStringLiteral("irc://127.0.0.1:%1").arg(server.port()));
        QVERIFY(server.waitForClient());
        const QString nick = server.waitFor(QRegularExpression(QStringLiteral("^NICK ")));
        // "NICK " alone is five characters, so a longer line means the nick is not empty.
        QVERIFY2(nick.size() > 5, qPrintable(nick));
        // The pattern asks for a user name and for at least one character of the real name after
        // the colon.
        QVERIFY(!server.waitFor(QRegularExpression(QStringLiteral("^USER \\S+ 0 \\* :\\S"))).isEmpty());
    }

    // Without a secret service the password stays in the file, which only its owner may read.
    void passwordFromTheFileGoesFirstAndLocksTheFile()
    {
        // With a service running, the password need not stay in the file, and the checks below
        // would not apply.
        if (SecretStore::serviceAvailable())
            QSKIP("a secret service runs here");
        QTemporaryDir folder;
        ClientFixture f(folder.path(), {"CLIENT/NICKNAME=tarvex", IdentPortSetting(), "SERVER 127.0.0.1/PASSWORD=letmein"});
        const QString path = QDir(folder.path()).filePath("tarvex2.ini");
        // Group and others are given read access first, so that the check further down can tell
        // that the client took it away.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        FakeIrcServer server;
        f.client->OpenIrcUrl(QStringLiteral("irc://127.0.0.1:%1").arg(server.port()));
        QVERIFY(server.waitForClient());
        // The pattern matches any line that is not empty, so this is the first one the server got:
        // PASS has to come before NICK and USER.
        QCOMPARE(server.waitFor(QRegularExpression(".")), QStringLiteral("PASS letmein"));
        // On Unix, Qt also reports the rights of the current user as ReadUser and WriteUser. They
        // are masked out, which leaves the owner's read and write as the only rights allowed.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!f.console().lines.join('\n').contains("letmein"));
    }

    void badUrlIsARedLine()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), {IdentPortSetting()});
        f.client->OpenIrcUrl(QStringLiteral("irc://"));
        // The whole console is compared: a refused address leaves this one line and no sign of a
        // connection attempt.
        QCOMPARE(f.console().lines, QStringList{"Not an irc:// or ircs:// address: irc://"});
        // No session has been created, so irc() is still null.
        QVERIFY(!f.client->irc());
    }
};

QTEST_GUILESS_MAIN(TestServerProfile)
#include "tst_server_profile.moc"
