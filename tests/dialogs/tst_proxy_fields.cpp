// The proxy fields of the network editor: what they show, what they hand back, and the password
// never shown.
#include "dialogs/NetworkEditDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Opens the network editor on a network with a full SOCKS5 proxy and steps through the other proxy
// kinds. After each choice dialog.network() is read and shows what the fields would hand back, so
// nothing has to be saved.
class TestProxyFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theNetworkEditorKeepsTheProxy()
    {
        Network network;
        network.name = "Onion";
        network.servers = {{"irc.example.onion", 6667, false}};
        network.proxy = {IrcProxySettings::Kind::Socks5, "127.0.0.1", 9050, "tor-user", "s3cret"};
        NetworkEditDialog dialog(network, [](const Network &) { return QString(); });
        auto *kind = dialog.findChild<QComboBox *>("proxyKind");
        auto *host = dialog.findChild<QLineEdit *>("proxyHost");
        auto *password = dialog.findChild<QLineEdit *>("proxyPassword");
        QVERIFY(kind && host && password);
        QCOMPARE(kind->currentText(), QString("SOCKS5"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // No field was touched, so all five proxy values must come back unchanged, including the
        // password that the page shows only masked.
        IrcProxySettings kept = dialog.network().proxy;
        QCOMPARE(kept.kind, IrcProxySettings::Kind::Socks5);
        QCOMPARE(kept.host, QString("127.0.0.1"));
        QCOMPARE(kept.port, quint16(9050));
        QCOMPARE(kept.user, QString("tor-user"));
        QCOMPARE(kept.password, QString("s3cret"));

        // HTTP keeps the address; the system's proxy and none have no address of their own.
        kind->setCurrentIndex(kind->findText("HTTP (CONNECT)"));
        // Entries are chosen by their visible text, so the order in the box does not matter, but a
        // changed label has to be changed here too.
        QCOMPARE(dialog.network().proxy.kind, IrcProxySettings::Kind::Http);
        QVERIFY(host->isEnabled());
        kind->setCurrentIndex(kind->findText("The system's proxy"));
        QVERIFY(!host->isEnabled());
        kept = dialog.network().proxy;
        QCOMPARE(kept.kind, IrcProxySettings::Kind::System);
        QVERIFY(kept.host.isEmpty() && kept.password.isEmpty());
        kind->setCurrentIndex(kind->findText("None (direct)"));
        QCOMPARE(dialog.network().proxy.kind, IrcProxySettings::Kind::None);
    }
};

QTEST_MAIN(TestProxyFields)
#include "tst_proxy_fields.moc"
