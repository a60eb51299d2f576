#include "tests/support/InspircdServer.h"

#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestCertificate.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
const char *const Modules[] = {
    "cap", "ircv3", "ircv3_echomessage", "ircv3_invitenotify", "ircv3_chghost", "ircv3_batch",
    "ircv3_servertime", "ircv3_msgid", "ircv3_ctctags", "ircv3_labeledresponse", "ircv3_accounttag",
    "ircv3_capnotify", "monitor", "setname", "chghost", "namesx", "uhnames",
};
} // namespace

bool InspircdServer::available()
{
    const QFileInfo info(QString::fromLatin1(Executable));
    return info.isFile() && info.isExecutable();
}

InspircdServer::InspircdServer() : InspircdServer(Options{}) {}

InspircdServer::InspircdServer(const Options &options) : m_options(options) {}

QString InspircdServer::certificatePath() const
{
    return m_dir.filePath(QStringLiteral("server-cert.pem"));
}

InspircdServer::~InspircdServer()
{
    stop();
}

bool InspircdServer::start(int timeoutMs)
{
    if (m_process.isRunning())
        return true;
    if (!available()) {
        m_error = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(Executable));
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    return StartOnFreePorts(m_options.tls, m_port, m_tlsPort, m_error, [this] { return writeConfig(); },
                            [this, timeoutMs] { return launch(timeoutMs); });
}

bool InspircdServer::writeConfig()
{
    QFile motd(m_dir.filePath(QStringLiteral("motd")));
    if (!motd.open(QIODevice::WriteOnly) || motd.write("Tarvex II test server\n") < 0) {
        m_error = QStringLiteral("cannot write %1").arg(motd.fileName());
        return false;
    }
    QString text = QStringLiteral(
        "<server name=\"%1\" description=\"Tarvex II test server\" network=\"TarvexTest\">\n"
        "<admin name=\"Tarvex II tests\" nick=\"admin\" email=\"tests@tarvex.test\">\n"
        "<bind address=\"127.0.0.1\" port=\"%2\" type=\"clients\">\n"
        "<connect name=\"local\" allow=\"127.0.0.1\" resolvehostnames=\"no\" useident=\"no\" timeout=\"60\"\n"
        "         pingfreq=\"120\" threshold=\"100000\" commandrate=\"1000000\" fakelag=\"no\" localmax=\"1000\"\n"
        "         globalmax=\"1000\" hardsendq=\"4194304\" softsendq=\"1048576\" recvq=\"1048576\" maxchans=\"100\">\n"
        "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
        "<path configdir=\"%3\" datadir=\"%3\" logdir=\"%3\">\n"
        "<files motd=\"%4\">\n"
        "<class name=\"HostCloak\" commands=\"CHGHOST CHGNAME CHGIDENT SETHOST\">\n"
        "<type name=\"Tester\" classes=\"HostCloak\">\n"
        "<oper name=\"%5\" password=\"%6\" host=\"*@*\" type=\"Tester\">\n"
        "<options syntaxhints=\"no\">\n"
        "<security announceinvites=\"all\">\n"
        "<monitor maxentries=\"%7\">\n"
        "<setname operonly=\"no\">\n")
        .arg(QString::fromLatin1(Name)).arg(m_port).arg(m_dir.path(), motd.fileName(),
             QString::fromLatin1(Oper), QString::fromLatin1(OperPassword)).arg(MonitorLimit);
    for (const char *module : Modules)
        text += QStringLiteral("<module name=\"%1\">\n").arg(QLatin1String(module));
    if (m_options.tls) {
        const QString keyPath = m_dir.filePath(QStringLiteral("server-key.pem"));
        if (!QFileInfo::exists(certificatePath())) {
            m_error = MakeTestCertificate(certificatePath(), keyPath, QStringLiteral("localhost"));
            if (!m_error.isEmpty())
                return false;
        }
        text += QStringLiteral(
            "<bind address=\"127.0.0.1\" port=\"%1\" type=\"clients\" sslprofile=\"Clients\">\n"
            "<module name=\"ssl_gnutls\">\n"
            "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"%2\" keyfile=\"%3\" hash=\"sha256\"\n"
            "            requestclientcert=\"no\">\n"
            "<module name=\"ircv3_sts\">\n"
            "<sts host=\"*\" port=\"%1\" duration=\"%4\">\n")
            .arg(m_tlsPort).arg(certificatePath(), keyPath).arg(StsDuration);
    }
    QFile file(m_dir.filePath(QStringLiteral("inspircd.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

bool InspircdServer::launch(int timeoutMs)
{
    QStringList arguments = {QStringLiteral("--nofork"), QStringLiteral("--nopid"), QStringLiteral("--config"),
                             m_dir.filePath(QStringLiteral("inspircd.conf"))};
    if (geteuid() == 0)
        arguments.append(QStringLiteral("--runasroot"));   // refused without it, as in a container
    QList<int> ports{m_port};
    if (m_options.tls)
        ports.append(m_tlsPort);
    return m_process.start(QString::fromLatin1(Executable), arguments, ports, timeoutMs, m_error);
}

void InspircdServer::stop()
{
    m_process.stop();
}

QByteArray InspircdServer::log()
{
    return m_process.log();
}
