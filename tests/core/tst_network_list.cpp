/*
 * Tests the stored list of IRC networks by writing files into a temporary folder, loading them and
 * comparing the result, often with a second list that knows nothing but what the first one saved.
 * Loading returns the problems it met as texts, and an empty list means there were none. Passwords
 * go to an in-memory secret store that outlives the lists within a test, so a test can look into
 * both the file and the store. Further tests cover the import of older settings, the refusal of
 * networks that could not be written, and what happens to a file with problems when it is saved.
 */
#include "core/NetworkList.h"
#include "core/SecretStore.h"
#include "core/ServerProfile.h"
#include "tests/core/MemorySecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Fills every field, with values that are hard on a text file: commas and quotes in commands,
// blanks at both ends of the real name, a channel without a key. A field added to Network belongs
// here and in CompareNetworks(), or its loss would go unnoticed.
Network FullNetwork()
{
    Network network;
    network.name = QStringLiteral("Work Net");
    // One server with TLS and one without, since the file tells them apart by the "+" before the
    // port alone.
    network.servers = {{QStringLiteral("irc.work.example"), 6697, true}, {QStringLiteral("irc2.work.example"), 6667, false}};
    network.nick = QStringLiteral("worker");
    network.altNick = QStringLiteral("worker_");
    network.userName = QStringLiteral("wuser");
    network.realName = QStringLiteral(" A. Worker ");   // blanks that the file must keep
    network.password = QStringLiteral("serverpw");
    network.sasl = QStringLiteral("SCRAM-SHA-256");
    network.account = QStringLiteral("wacct");
    network.saslPassword = QStringLiteral("saslpw");
    network.channels = {{QStringLiteral("#team"), QStringLiteral("sekrit")}, {QStringLiteral("#general"), QString()}};
    network.commands = {QStringLiteral("/msg NickServ identify a,b,c"), QStringLiteral("\"quoted\""),
                        QStringLiteral("/mode worker +i")};
    network.connectAtStart = true;
    return network;
}

// A failed QCOMPARE leaves this helper only; the calling test carries on, though it is marked as
// failed.
void CompareNetworks(const Network &actual, const Network &expected)
{
    QCOMPARE(actual.name, expected.name);
    // Compared before the loop, so that a shorter list ends the helper here instead of being
    // indexed past its end.
    QCOMPARE(actual.servers.size(), expected.servers.size());
    for (int i = 0; i < actual.servers.size(); ++i) {
        QCOMPARE(actual.servers.at(i).host, expected.servers.at(i).host);
        QCOMPARE(actual.servers.at(i).port, expected.servers.at(i).port);
        QCOMPARE(actual.servers.at(i).tls, expected.servers.at(i).tls);
    }
    QCOMPARE(actual.nick, expected.nick);
    QCOMPARE(actual.altNick, expected.altNick);
    QCOMPARE(actual.userName, expected.userName);
    QCOMPARE(actual.realName, expected.realName);
    QCOMPARE(actual.password, expected.password);
    QCOMPARE(actual.sasl, expected.sasl);
    QCOMPARE(actual.account, expected.account);
    QCOMPARE(actual.saslPassword, expected.saslPassword);
    QCOMPARE(actual.channels.size(), expected.channels.size());
    for (int i = 0; i < actual.channels.size(); ++i) {
        QCOMPARE(actual.channels.at(i).name, expected.channels.at(i).name);
        QCOMPARE(actual.channels.at(i).key, expected.channels.at(i).key);
    }
    QCOMPARE(actual.commands, expected.commands);
    QCOMPARE(actual.connectAtStart, expected.connectAtStart);
}

// Keeps the order of the list, so comparing two results also checks that a save does not shuffle
// the networks.
QStringList Names(const NetworkList &list)
{
    QStringList names;
    for (const Network &network : list.networks())
        names << network.name;
    return names;
}
} // namespace

class TestNetworkList : public QObject
{
    Q_OBJECT

    QString file(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Writes the bytes unchanged, without text mode, so "\r\n" and "\n" reach the file as the test
    // gives them.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile out(file(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile in(file(name));
        // The marker keeps a missing file apart from an empty one in a comparison.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // Qt reports the rights of the current user besides those of the owner, so these two bits are
    // masked out first. What is left must be exactly read and write for the owner: mode 0600
    // passes, 0644 fails because the group and other bits remain.
    bool ownerOnly(const QString &name) const
    {
        return (QFile::permissions(file(name)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser))
               == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Every list of a test gets a pointer to this one store, much as several runs of the client
    // would share a service.
    MemorySecrets m_secrets;

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its files.
        m_dir = std::make_unique<QTemporaryDir>();
        // Empties the store and also undoes "accepts = false" from an earlier test.
        m_secrets = MemorySecrets();
    }

    void withoutAnyFileTheListIsThePresets()
    {
        NetworkList list(&m_secrets);
        QVERIFY(list.load(m_dir->path()).isEmpty());
        QCOMPARE(list.networks().size(), NetworkList::presets().size());
        // Names are looked up regardless of case, and so are hosts further down.
        const std::optional<Network> libera = list.find(QStringLiteral("libera.CHAT"));
        QVERIFY(libera);
        QCOMPARE(libera->servers.size(), 1);
        QCOMPARE(libera->servers.first().host, QStringLiteral("irc.libera.chat"));
        QCOMPARE(libera->servers.first().port, 6697);
        QVERIFY(libera->servers.first().tls);
        QCOMPARE(list.networkForHost(QStringLiteral("IRC.OFTC.NET"))->name, QStringLiteral("OFTC"));
        // The built-in networks must pass the same check that add() applies to the user's.
        for (const Network &preset : NetworkList::presets())
            QVERIFY2(NetworkList::problemOf(preset).isEmpty(), qPrintable(preset.name));
        QVERIFY(!list.showAtStart());
        QVERIFY(!list.connectedOnce());
    }

    void presetsAreWrittenAndReadBack()
    {
        NetworkList list(&m_secrets);
        list.load(m_dir->path());
        list.setConnectedOnce(true);
        QVERIFY(list.save(m_dir->path()));
        QVERIFY(ownerOnly(NetworkList::fileName()));
        const QByteArray text = read(NetworkList::fileName());
        // The section carries the name as spelled, with TLS written as "+" before the port.
        QVERIFY2(text.contains("[NETWORK Libera.Chat]\nSERVERS=irc.libera.chat +6697\n"), text.constData());
        QVERIFY(text.contains("[NETWORKLIST]\nSHOWATSTART=False\nCONNECTEDONCE=True\n"));

        // A new list, so what it holds can only have come from the file.
        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        QCOMPARE(Names(again), Names(list));
        QVERIFY(again.connectedOnce());
        QVERIFY(!again.showAtStart());
        // Every network has to come back under its name with all its fields, not just the names in
        // order.
        for (const Network &network : list.networks())
            CompareNetworks(*again.find(network.name), network);
    }

    // The first connection is noted in the file as it is then, not in a copy read earlier.
    void connectedOnceKeepsWhatWasSavedMeanwhile()
    {
        NetworkList dialog(&m_secrets);
        dialog.load(m_dir->path());
        QVERIFY(dialog.add(FullNetwork()));
        // This save still writes the flag as not set, and it adds a network that an older copy of
        // the list would lack.
        QVERIFY(dialog.save(m_dir->path()));
        // Static, with no list passed in: it works from the file in the folder. Writing from a
        // stale copy would lose Work Net, which is checked below.
        QVERIFY(NetworkList::markConnectedOnce(m_dir->path(), nullptr, &m_secrets));
        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        QVERIFY(again.connectedOnce());
        CompareNetworks(*again.find(QStringLiteral("Work Net")), FullNetwork());
        // Calling it again, with the flag already set, succeeds too.
        QVERIFY(NetworkList::markConnectedOnce(m_dir->path(), nullptr, &m_secrets));
    }

    // Every field survives the file, with the secrets in the secret service and not in the file.
    void aFullNetworkRoundTripsWithItsSecretsInTheService()
    {
        NetworkList list(&m_secrets);
        list.load(m_dir->path());
        QVERIFY(list.add(FullNetwork()));
        QVERIFY(list.save(m_dir->path()));
        const QByteArray text = read(NetworkList::fileName());
        // Looking for "PASSWORD" also covers SASLPASSWORD, so not even an empty key may be left in
        // the file.
        QVERIFY2(!text.contains("serverpw") && !text.contains("saslpw") && !text.contains("PASSWORD"), text.constData());
        QVERIFY(text.contains("SERVERS=irc.work.example +6697,irc2.work.example 6667\n"));
        QVERIFY(text.contains("CHANNELS=#team sekrit,#general\n"));
        // Each command has a numbered key of its own, because a command may contain the commas
        // that separate servers and channels.
        QVERIFY(text.contains("COMMAND1=/msg NickServ identify a,b,c\n"));
        // The store's keys use the name in lower case, so the secret is found however the name is
        // spelled.
        QCOMPARE(m_secrets.entries.at(QStringLiteral("NETWORK work net/PASSWORD")), QStringLiteral("serverpw"));
        QCOMPARE(m_secrets.entries.at(QStringLiteral("NETWORK work net/SASLPASSWORD")), QStringLiteral("saslpw"));

        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        CompareNetworks(*again.find(QStringLiteral("work net")), FullNetwork());

        // A secret cleared, then the network renamed and removed: the service forgets them.
        Network changed = FullNetwork();
        changed.password.clear();
        // update() finds the network by its old name; the new value may carry another one, as the
        // rename below does.
        QVERIFY(again.update(QStringLiteral("Work Net"), changed));
        QVERIFY(again.save(m_dir->path()));
        // An empty password removes the entry; left in the store, the old password could return at
        // the next load.
        QCOMPARE(m_secrets.entries.count(QStringLiteral("NETWORK work net/PASSWORD")), 0u);
        changed.name = QStringLiteral("Job");
        QVERIFY(again.update(QStringLiteral("WORK NET"), changed));
        QVERIFY(again.save(m_dir->path()));
        // After a rename the secret must have moved: gone under the old name, present under the
        // new one.
        QCOMPARE(m_secrets.entries.count(QStringLiteral("NETWORK work net/SASLPASSWORD")), 0u);
        QCOMPARE(m_secrets.entries.at(QStringLiteral("NETWORK job/SASLPASSWORD")), QStringLiteral("saslpw"));
        QVERIFY(again.remove(QStringLiteral("job")));
        QVERIFY(again.save(m_dir->path()));
        // Removing the network takes its last secret along, so nothing is left behind for a name
        // that no longer exists.
        QVERIFY(m_secrets.entries.empty());
    }

    // Without a secret service the secrets stay in the file, which only its owner may read.
    void withoutAServiceTheSecretsStayInTheLockedFile()
    {
        // The store now refuses what it is given, as if no service were running.
        m_secrets.accepts = false;
        NetworkList list(&m_secrets);
        list.load(m_dir->path());
        QVERIFY(list.add(FullNetwork()));
        QVERIFY(list.save(m_dir->path()));
        // The line break in front matters: without it, a line ending in SASLPASSWORD could match a
        // similar text.
        QVERIFY(read(NetworkList::fileName()).contains("\nPASSWORD=serverpw\n"));
        QVERIFY(ownerOnly(NetworkList::fileName()));
        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        CompareNetworks(*again.find(QStringLiteral("Work Net")), FullNetwork());
    }

    // The client's own store on this machine: with no secret service the file keeps them.
    void theDesktopStoreWithoutAService()
    {
        // With a real service the secrets would go there: the check below would fail and the
        // user's own store would be written to.
        if (SecretStore::serviceAvailable())
            QSKIP("a secret service runs here");
        // Without an argument the list uses the client's own store instead of the test's.
        NetworkList list;
        list.load(m_dir->path());
        QVERIFY(list.add(FullNetwork()));
        QVERIFY(list.save(m_dir->path()));
        QVERIFY(read(NetworkList::fileName()).contains("\nSASLPASSWORD=saslpw\n"));
        QVERIFY(ownerOnly(NetworkList::fileName()));
    }

    // servers.ini alone: each server is a network of one; a preset's server is not doubled.
    void aServerListOnlySetUp()
    {
        // Three servers and an empty line at the end, with "\r\n" line ends. The third host is
        // already in a preset, though with another port.
        write(QStringLiteral("servers.ini"), "irc.example.net +6697\r\nirc.other.org 6667\r\nirc.libera.chat 6667\r\n\r\n");
        NetworkList list(&m_secrets);
        QVERIFY(list.load(m_dir->path()).isEmpty());
        // Two more than the presets, not three: irc.libera.chat is recognised by its host alone,
        // 6667 here against 6697 in the preset.
        QCOMPARE(list.networks().size(), NetworkList::presets().size() + 2);
        // A network made from a single server takes the host as its name.
        const std::optional<Network> example = list.find(QStringLiteral("irc.example.net"));
        QVERIFY(example);
        QCOMPARE(example->servers.size(), 1);
        QCOMPARE(example->servers.first().port, 6697);
        QVERIFY(example->servers.first().tls);
        const std::optional<Network> other = list.networkForHost(QStringLiteral("irc.other.org"));
        QCOMPARE(other->servers.first().port, 6667);
        QVERIFY(!other->servers.first().tls);
        QCOMPARE(list.networkForHost(QStringLiteral("irc.libera.chat"))->name, QStringLiteral("Libera.Chat"));

        // Once saved, the list is the file's, and servers.ini is left as it was.
        QVERIFY(list.save(m_dir->path()));
        // servers.ini is still there on this second load, but must not be imported again on top of
        // the saved file.
        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        QCOMPARE(Names(again), Names(list));
        QCOMPARE(read(QStringLiteral("servers.ini")), QByteArray("irc.example.net +6697\r\nirc.other.org 6667\r\nirc.libera.chat 6667\r\n\r\n"));
    }

    // "[SERVER host]" sections of tarvex2.ini come in with their login, secrets from either place.
    void serverSectionsAreImported()
    {
        write(QStringLiteral("tarvex2.ini"),
              "[CLIENT]\nNICKNAME=me\n\n[SERVER irc.login.example]\nPORT=7000\nTLS=True\nPASSWORD=pp\nSASL=plain\n"
              "ACCOUNT=al\n\n[SERVER irc.libera.chat]\nSASL=PLAIN\nACCOUNT=bob\n");
        // For the first server the password stands in the file and the SASL password in the store;
        // for the second the SASL password is in the store as well. The import has to combine both
        // sources.
        m_secrets.entries[QStringLiteral("SERVER irc.libera.chat/SASLPASSWORD")] = QStringLiteral("bobpw");
        m_secrets.entries[QStringLiteral("SERVER irc.login.example/SASLPASSWORD")] = QStringLiteral("alpw");
        NetworkList list(&m_secrets);
        QVERIFY(list.load(m_dir->path()).isEmpty());
        const std::optional<Network> login = list.find(QStringLiteral("irc.login.example"));
        QVERIFY(login);
        QCOMPARE(login->servers.first().port, 7000);
        QVERIFY(login->servers.first().tls);
        QCOMPARE(login->password, QStringLiteral("pp"));
        // The mechanism is written "plain" in the file and comes out in capitals.
        QCOMPARE(login->sasl, QStringLiteral("PLAIN"));
        QCOMPARE(login->account, QStringLiteral("al"));
        QCOMPARE(login->saslPassword, QStringLiteral("alpw"));
        // This section's host belongs to a preset, so its login is added to that network. That is
        // why the total grows by one and not by two.
        const std::optional<Network> libera = list.find(QStringLiteral("Libera.Chat"));
        QCOMPARE(libera->account, QStringLiteral("bob"));
        QCOMPARE(libera->saslPassword, QStringLiteral("bobpw"));
        QCOMPARE(list.networks().size(), NetworkList::presets().size() + 1);
    }

    void fromServerProfileIsANetworkOfOneServer()
    {
        // The profile has no name for a network, so the host serves as one, as with the imported
        // servers.
        ServerProfile profile;
        profile.host = QStringLiteral("irc.x.example");
        profile.port = 6697;
        profile.tls = true;
        profile.sasl = QStringLiteral("EXTERNAL");
        profile.account = QStringLiteral("acct");
        const Network network = NetworkList::fromServerProfile(profile);
        QCOMPARE(network.name, profile.host);
        QCOMPARE(network.servers.size(), 1);
        QCOMPARE(network.servers.first().port, 6697);
        QVERIFY(network.servers.first().tls);
        QCOMPARE(network.sasl, QStringLiteral("EXTERNAL"));
        QCOMPARE(network.account, QStringLiteral("acct"));
    }

    // A server is "host port" or "host/port", "+" before the port for TLS.
    void serverForms_data()
    {
        QTest::addColumn<QByteArray>("servers");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("problem");
        QTest::newRow("host and port") << QByteArray("irc.a.example 6660") << "irc.a.example" << 6660 << false << false;
        // Without a port, 6667 without TLS is assumed.
        QTest::newRow("host alone") << QByteArray("irc.a.example") << "irc.a.example" << 6667 << false << false;
        QTest::newRow("slash port") << QByteArray("irc.a.example/7000") << "irc.a.example" << 7000 << false << false;
        QTest::newRow("slash tls port") << QByteArray("127.0.0.1/+6697") << "127.0.0.1" << 6697 << true << false;
        // In rows with a problem the host, port and TLS columns are only fillers; the test returns
        // before it reads them.
        QTest::newRow("slash nothing") << QByteArray("irc.a.example/") << "" << 0 << false << true;
        QTest::newRow("two slashes") << QByteArray("irc.a.example/1/2") << "" << 0 << false << true;
    }

    void serverForms()
    {
        QFETCH(QByteArray, servers);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, tls);
        QFETCH(bool, problem);
        // This local name hides the helper file() for the rest of the function, which is why the
        // path is built by hand here.
        QFile file(QDir(m_dir->path()).filePath(NetworkList::fileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[NETWORK Forms]\nSERVERS=" + servers + "\n");
        // Closed before loading, so that the buffered bytes are on disk when the list reads them.
        file.close();
        NetworkList list(&m_secrets);
        const QStringList problems = list.load(m_dir->path());
        // The problem is checked in both directions: a good form must load silently, a bad one
        // must be reported.
        QCOMPARE(!problems.isEmpty(), problem);
        const std::optional<Network> network = list.find(QStringLiteral("Forms"));
        // A network without a usable server is left out, with the problem told.
        QCOMPARE(network.has_value(), !problem);
        if (problem)
            return;
        QCOMPARE(network->servers.size(), 1);
        QCOMPARE(network->servers.first().host, host);
        QCOMPARE(network->servers.first().port, port);
        QCOMPARE(network->servers.first().tls, tls);
    }

    void networksThatCannotBeStoredAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // A name of blanks alone counts as no name.
        QTest::newRow("no name") << "name" << " " << "needs a name";
        // The name stands in a section header, "[NETWORK name]", where a "]" would end it early.
        QTest::newRow("bracket in name") << "name" << "a]b" << "cannot hold \"]\"";
        // Clashes with the preset OFTC, since names that differ only in case count as the same.
        QTest::newRow("taken name") << "name" << "oftc" << "already a network OFTC";
        QTest::newRow("blank in host") << "host" << "irc x" << "not a host name";
        // Not a server with an empty host: for this value the test removes all servers.
        QTest::newRow("no server") << "host" << "" << "needs a server";
        QTest::newRow("port") << "port" << "70000" << "from 1 to 65535";
        QTest::newRow("comma in channel") << "channel" << "#a,#b" << "cannot hold blanks or commas";
        // A line break would split the command into two lines of the file, and the second would no
        // longer belong to it.
        QTest::newRow("line break in command") << "command" << "/join #a\n/quit" << "line break";
        QTest::newRow("unknown mechanism") << "sasl" << "LOGIN" << "not a SASL mechanism";
    }

    void networksThatCannotBeStoredAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        NetworkList list(&m_secrets);
        list.load(m_dir->path());
        Network network = FullNetwork();
        // Changes one field of an otherwise valid network, so the reason found can only come from
        // that field. The port is changed on the second server, which shows that the check does
        // not stop at the first.
        if (field == "name")
            network.name = value;
        else if (field == "host" && value.isEmpty())
            network.servers.clear();
        else if (field == "host")
            network.servers[0].host = value;
        else if (field == "port")
            network.servers[1].port = value.toInt();
        else if (field == "channel")
            network.channels[0].name = value;
        else if (field == "command")
            network.commands << value;
        else
            network.sasl = value;
        QString error;
        QVERIFY(!list.add(network, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // A refused network must not be left in the list.
        QCOMPARE(list.networks().size(), NetworkList::presets().size());
    }

    // What can be read is loaded, each problem is named, and a save keeps the file as it was.
    void aBadFileLoadsWhatItCanAndIsKept_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("loaded");
        const QStringList good = {QStringLiteral("Good")};
        QTest::newRow("no server") << QByteArray("[NETWORK Empty]\nNICK=x\n") << "[NETWORK Empty]: the network has no server" << good;
        // Only the bad server is dropped: port 99999 is out of range, but the network stays with
        // its second server.
        QTest::newRow("bad port") << QByteArray("[NETWORK Half]\nSERVERS=irc.half.example 99999,irc.half2.example +6697\n")
                                  << "[NETWORK Half]: the server \"irc.half.example 99999\" is not a host and a port"
                                  << QStringList{"Good", "Half"};
        QTest::newRow("bad yes or no") << QByteArray("[NETWORKLIST]\nSHOWATSTART=maybe\n")
                                       << "SHOWATSTART=maybe is neither True nor False" << good;
        QTest::newRow("other section") << QByteArray("[SERVERS]\nA=b\n") << "[SERVERS]: this is not a network section" << good;
        // Names clash regardless of case, and the one that comes first in the file wins.
        QTest::newRow("name twice") << QByteArray("[NETWORK GOOD]\nSERVERS=irc.two.example\n")
                                    << "[NETWORK GOOD]: There is already a network Good. It is left out." << good;
        // The network itself is kept; a wrong value in one optional key does not cost the user the
        // rest.
        QTest::newRow("unknown mechanism") << QByteArray("[NETWORK S]\nSERVERS=s.example\nSASL=LOGIN\n")
                                           << "SASL=LOGIN is not a mechanism" << QStringList{"Good", "S"};
        QTest::newRow("bad channel") << QByteArray("[NETWORK C]\nSERVERS=c.example\nCHANNELS=#a k extra,#b\n")
                                     << "the channel \"#a k extra\" is not a channel and its key" << QStringList{"Good", "C"};
        // PORT is a key of the older [SERVER host] sections, not of a network, where the port
        // belongs to SERVERS.
        QTest::newRow("unknown key") << QByteArray("[NETWORK K]\nSERVERS=k.example\nPORT=7000\n")
                                     << "the key PORT is not known" << QStringList{"Good", "K"};
    }

    void aBadFileLoadsWhatItCanAndIsKept()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, problem);
        QFETCH(QStringList, loaded);
        // The valid section comes first in every row, so each row also shows that a problem does
        // not take its neighbours away.
        const QByteArray original = "[NETWORK Good]\nSERVERS=irc.good.example +6697\n\n" + bad;
        write(NetworkList::fileName(), original);
        NetworkList list(&m_secrets);
        const QStringList problems = list.load(m_dir->path());
        // One mistake gives one message, with no follow-up complaints about the same section.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith("networks.ini, [") && problems.first().contains(problem),
                 qPrintable(problems.first()));
        QCOMPARE(Names(list), loaded);

        QStringList messages;
        QVERIFY(list.save(m_dir->path(), &messages));
        QCOMPARE(messages, QStringList{"networks.ini had problems; it is kept as networks.ini.bad"});
        // The copy is the file byte for byte, so what could not be read can still be recovered by
        // hand.
        QCOMPARE(read(QStringLiteral("networks.ini.bad")), original);
        NetworkList again(&m_secrets);
        // What was saved holds only what had been understood, so it loads without a problem.
        QCOMPARE(again.load(m_dir->path()), QStringList());
        QCOMPARE(Names(again), loaded);
        // The file is sound now: later saves keep no further copies.
        QVERIFY(again.save(m_dir->path(), &messages));
        QVERIFY(!QFile::exists(file(QStringLiteral("networks.ini.bad2"))));
    }

    // A file that cannot be read at all is moved aside, never written over, and an older
    // backup stays too.
    void anUnreadableFileIsMovedAsideBeforeASave()
    {
        // A directory cannot be opened as a file by any user, whereas root would get past a file
        // that merely lacks read permission.
        QVERIFY(QDir(m_dir->path()).mkdir(NetworkList::fileName()));   // readable by no one, even root
        // Takes the first backup name, so the save has to find another one.
        write(QStringLiteral("networks.ini.bad"), "older");
        NetworkList list(&m_secrets);
        const QStringList problems = list.load(m_dir->path());
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith("networks.ini could not be read ("), qPrintable(problems.first()));
        // Not even the presets: they stand in when there is no file, and here there is one, which
        // could not be read.
        QVERIFY(list.networks().isEmpty());
        QVERIFY(list.add(FullNetwork()));
        QStringList messages;
        QVERIFY(list.save(m_dir->path(), &messages));
        QCOMPARE(messages, QStringList{"networks.ini had problems; it is kept as networks.ini.bad2"});
        // What was moved is the very thing that stood in the way, still a directory.
        QVERIFY(QFileInfo(file(QStringLiteral("networks.ini.bad2"))).isDir());
        QCOMPARE(read(QStringLiteral("networks.ini.bad")), QByteArray("older"));
        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        QCOMPARE(Names(again), QStringList{"Work Net"});
    }

    // Values longer than the settings file's limit are kept whole.
    void longValuesAreNotCut()
    {
        Network network = FullNetwork();
        network.channels.clear();
        // Written as "name key" and joined by commas, these 40 channels make one value of 659
        // characters.
        for (int i = 0; i < 40; ++i)
            network.channels.append({QStringLiteral("#channel%1").arg(i), QStringLiteral("key%1").arg(i)});
        // 407 characters in a single command.
        network.commands = {QStringLiteral("/msg x ") + QString(400, QLatin1Char('y'))};
        NetworkList list(&m_secrets);
        // Nothing was loaded before, so no presets are in the list and first() below is this
        // network.
        QVERIFY(list.add(network));
        QVERIFY(list.save(m_dir->path()));
        NetworkList again(&m_secrets);
        QVERIFY(again.load(m_dir->path()).isEmpty());
        CompareNetworks(again.networks().first(), network);
    }
};

// No window is shown by these tests, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestNetworkList)
#include "tst_network_list.moc"
