#include "protocol/CapNegotiator.h"

#include "protocol/IrcMessage.h"
#include "protocol/IrcNumerics.h"
#include "protocol/StsPolicyStore.h"

using namespace IrcNumeric;

namespace {
constexpr qsizetype ChunkSize = 400;

QStringList Words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "sasl=PLAIN,EXTERNAL" -> "sasl"
QString CapName(const QString &entry)
{
    return entry.section(QLatin1Char('='), 0, 0);
}

bool IsSaslReply(int numeric)
{
    return numeric >= RPL_LOGGEDIN && numeric <= RPL_SASLMECHS;
}
} // namespace

const QStringList &CapNegotiator::wantedCapabilities()
{
    static const QStringList capabilities = {
        QStringLiteral("sasl"),          QStringLiteral("multi-prefix"),   QStringLiteral("server-time"),
        QStringLiteral("message-tags"),  QStringLiteral("away-notify"),    QStringLiteral("account-notify"),
        QStringLiteral("extended-join"), QStringLiteral("chghost"),        QStringLiteral("cap-notify"),
        QStringLiteral("invite-notify"), QStringLiteral("echo-message"),   QStringLiteral("userhost-in-names"),
        QStringLiteral("batch"),         QStringLiteral("labeled-response"), QStringLiteral("account-tag"),
        QStringLiteral("setname"),       QStringLiteral("znc.in/self-message"), QStringLiteral("draft/chathistory"),
        QStringLiteral("znc.in/playback"),
    };
    return capabilities;
}

CapNegotiator::CapNegotiator(const SaslSettings &sasl, bool hasClientCertificate, bool secure, bool fetchesHistory)
    : m_sasl(sasl), m_hasClientCertificate(hasClientCertificate), m_secure(secure), m_fetchesHistory(fetchesHistory)
{
    m_sasl.mechanism = m_sasl.mechanism.trimmed().toUpper();
}

CapNegotiator::~CapNegotiator() = default;

bool CapNegotiator::wants(const QString &capability) const
{
    if (!m_fetchesHistory
        && (capability == QLatin1String("draft/chathistory") || capability == QLatin1String("znc.in/playback")))
        return false;
    return wantedCapabilities().contains(capability);
}

bool CapNegotiator::handle(const IrcMessage &message, Step &step)
{
    // Compared in place, lengths first: this runs for every line of the connection.
    const QString &command = message.command;
    if (command.size() == 3 && command.compare(QLatin1String("CAP"), Qt::CaseInsensitive) == 0) {
        handleCap(message, step);
        return true;
    }
    if (command.size() == 12 && command.compare(QLatin1String("AUTHENTICATE"), Qt::CaseInsensitive) == 0) {
        if (m_state == State::Authenticating)
            handleAuthenticate(message.params.value(0), step);
        return true;
    }
    const int numeric = message.numeric();
    if (IsSaslReply(numeric)) {
        handleSaslReply(numeric, message, step);
        return true;
    }
    if (numeric == ERR_UNKNOWNCOMMAND && message.params.value(1).compare(QLatin1String("CAP"), Qt::CaseInsensitive) == 0) {
        // The server knows no CAP: NICK and USER are out already, registration goes on as usual.
        m_state = State::Done;
        return true;
    }
    if (numeric == RPL_WELCOME)
        m_state = State::Done;   // registered: whatever was still open is over
    return false;
}

// CAP <target> <subcommand> [*] :<capabilities>
void CapNegotiator::handleCap(const IrcMessage &message, Step &step)
{
    const QString subcommand = message.params.value(1).toUpper();
    const bool more = message.params.size() > 3 && message.params.at(2) == QLatin1String("*");
    const QStringList capabilities = Words(message.params.value(message.params.size() - 1));
    if (message.params.size() < 3)
        return;
    if (subcommand == QLatin1String("LS")) {
        if (m_state != State::Listing)
            return;
        for (const QString &entry : capabilities) {
            m_offered.append(CapName(entry));
            if (CapName(entry) == QLatin1String("sasl") && entry.contains(QLatin1Char('=')))
                m_saslMechanisms = entry.section(QLatin1Char('='), 1);
            if (CapName(entry) == QLatin1String("sts"))
                m_sts = entry.section(QLatin1Char('='), 1);
        }
        if (!more)
            listed(step);
    } else if (subcommand == QLatin1String("ACK")) {
        acknowledged(capabilities, step);
    } else if (subcommand == QLatin1String("NAK")) {
        refused(capabilities, step);
    } else if (subcommand == QLatin1String("NEW")) {
        // A server toggling its offers (NEW, DEL, NEW ...) gets one request per capability
        // until it answers that one.
        for (const QString &entry : capabilities) {
            if (CapName(entry) == QLatin1String("sts") && readSts(entry.section(QLatin1Char('='), 1), step))
                return;
        }
        QStringList request;
        for (const QString &entry : capabilities) {
            const QString name = CapName(entry);
            // SASL only makes sense before registration.
            if (wants(name) && name != QLatin1String("sasl") && !m_enabled.contains(name)
                && !m_pending.contains(name) && !request.contains(name))
                request.append(name);
        }
        if (!request.isEmpty()) {
            m_pending.unite(QSet<QString>(request.cbegin(), request.cend()));
            step.requests.append("CAP REQ :" + request.join(QLatin1Char(' ')).toUtf8());
        }
    } else if (subcommand == QLatin1String("DEL")) {
        for (const QString &entry : capabilities)
            m_enabled.remove(CapName(entry));
    }
}

// The "sts" value: on a plain connection with a port, the connection is to be left for TLS
// (true: nothing more is done here); on a TLS one its duration is the policy's.
bool CapNegotiator::readSts(const QString &value, Step &step)
{
    const StsAdvertisement sts = StsAdvertisement::parse(value);
    if (!m_secure && sts.port > 0) {
        m_state = State::Done;
        step.stsUpgradePort = sts.port;
        return true;
    }
    if (m_secure)
        step.stsDuration = sts.duration;
    return false;
}

// The whole LS reply is in: request what we use.
void CapNegotiator::listed(Step &step)
{
    if (m_sts && readSts(*m_sts, step))
        return;
    const bool wantSasl = !m_sasl.mechanism.isEmpty();
    QStringList request;
    for (const QString &name : wantedCapabilities()) {
        if (!m_offered.contains(name) || !wants(name))
            continue;
        if (name == QLatin1String("sasl") && !wantSasl)
            continue;
        request.append(name);
    }
    if (wantSasl && !request.contains(QLatin1String("sasl"))) {
        saslFailed(QStringLiteral("The server offers no SASL, so the login to %1 cannot be made")
                       .arg(m_sasl.account.isEmpty() ? QStringLiteral("the account") : m_sasl.account),
                   step);
        if (!step.stopReason.isEmpty())
            return;
    }
    if (request.isEmpty()) {
        finish(step);
        return;
    }
    m_state = State::Requesting;
    ++m_pendingRequests;
    m_pending.unite(QSet<QString>(request.cbegin(), request.cend()));
    step.lines.append("CAP REQ :" + request.join(QLatin1Char(' ')).toUtf8());
}

void CapNegotiator::acknowledged(const QStringList &capabilities, Step &step)
{
    for (const QString &entry : capabilities) {
        m_pending.remove(CapName(entry.startsWith(QLatin1Char('-')) ? entry.mid(1) : entry));
        if (entry.startsWith(QLatin1Char('-')))
            m_enabled.remove(entry.mid(1));
        else
            m_enabled.insert(CapName(entry));
    }
    if (m_state != State::Requesting)
        return;   // a later change (CAP NEW), not part of registration
    if (--m_pendingRequests > 0)
        return;
    if (m_enabled.contains(QLatin1String("sasl")) && !m_sasl.mechanism.isEmpty())
        startSasl(step);
    else
        finish(step);
}

void CapNegotiator::refused(const QStringList &capabilities, Step &step)
{
    for (const QString &entry : capabilities)
        m_pending.remove(CapName(entry));
    if (m_state != State::Requesting || --m_pendingRequests > 0)
        return;
    if (capabilities.contains(QLatin1String("sasl")) && !m_sasl.mechanism.isEmpty()) {
        saslFailed(QStringLiteral("The server refused the SASL capability"), step);
        if (!step.stopReason.isEmpty())
            return;
    }
    finish(step);
}

void CapNegotiator::startSasl(Step &step)
{
    const QString mechanism = m_sasl.mechanism;
    static const QStringList known = {QStringLiteral("PLAIN"), QStringLiteral("EXTERNAL"),
                                      QStringLiteral("SCRAM-SHA-256")};
    if (!known.contains(mechanism)) {
        saslFailed(QStringLiteral("Unknown SASL mechanism \"%1\" (PLAIN, EXTERNAL or SCRAM-SHA-256)").arg(mechanism),
                   step);
        if (step.stopReason.isEmpty())
            finish(step);
        return;
    }
    if (!m_saslMechanisms.isEmpty() && !m_saslMechanisms.split(QLatin1Char(',')).contains(mechanism)) {
        saslFailed(QStringLiteral("The server does not offer SASL %1 (it offers %2)").arg(mechanism, m_saslMechanisms),
                   step);
        if (step.stopReason.isEmpty())
            finish(step);
        return;
    }
    if (mechanism == QLatin1String("EXTERNAL") && !m_hasClientCertificate)
        step.notes.append(QStringLiteral("SASL EXTERNAL without a client certificate (CERTFILE): the server will "
                                         "most likely refuse it"));
    m_state = State::Authenticating;
    m_challenge.clear();
    m_scramStep = 0;
    if (mechanism == QLatin1String("SCRAM-SHA-256"))
        m_scram = std::make_unique<ScramSha256>(m_sasl.account, m_sasl.password);
    step.lines.append("AUTHENTICATE " + mechanism.toUtf8());
}

void CapNegotiator::handleAuthenticate(const QString &data, Step &step)
{
    // A server message comes in pieces of 400 bytes; a shorter piece (or "+") ends it.
    if (data != QLatin1String("+"))
        m_challenge.append(data.toLatin1());
    if (data.size() == ChunkSize)
        return;
    const QByteArray challenge = QByteArray::fromBase64(m_challenge);
    m_challenge.clear();
    const QString &mechanism = m_sasl.mechanism;
    if (mechanism == QLatin1String("PLAIN")) {
        sendMessage(SaslPlainMessage(m_sasl.account, m_sasl.password), step);
    } else if (mechanism == QLatin1String("EXTERNAL")) {
        sendMessage(QByteArray(), step);
    } else if (m_scram) {
        switch (m_scramStep++) {
        case 0:
            sendMessage(m_scram->clientFirst(), step);
            break;
        case 1: {
            const QByteArray final = m_scram->clientFinal(challenge);
            if (final.isEmpty()) {
                step.lines.append(QByteArrayLiteral("AUTHENTICATE *"));
                step.notes.append(QStringLiteral("SASL SCRAM-SHA-256 aborted: %1").arg(m_scram->error()));
                break;   // the server answers 906, which ends the login
            }
            sendMessage(final, step);
            break;
        }
        default:
            if (!m_scram->verifyServerFinal(challenge)) {
                step.lines.append(QByteArrayLiteral("AUTHENTICATE *"));
                refuseServer(step);
                break;
            }
            m_scram.reset();   // proven: 903 follows
            sendMessage(QByteArray(), step);
            break;
        }
    }
}

// SCRAM lets the server prove that it knows the password; one that cannot is not the server
// the account belongs to, whatever it answers, so the connection ends.
void CapNegotiator::refuseServer(Step &step)
{
    m_scram.reset();
    m_state = State::Done;
    const QString why = QStringLiteral("SASL SCRAM-SHA-256: the server could not prove that it knows the password");
    step.notes.append(why);
    step.stopReason = QStringLiteral("%1; connection refused").arg(why);
    step.lines.append(QByteArrayLiteral("QUIT :SASL server not verified"));
}

void CapNegotiator::handleSaslReply(int numeric, const IrcMessage &message, Step &step)
{
    const QString text = message.params.value(message.params.size() - 1);
    switch (numeric) {
    case RPL_LOGGEDIN:
        step.notes.append(QStringLiteral("Logged in: %1").arg(text));
        return;
    case RPL_LOGGEDOUT:
        step.notes.append(QStringLiteral("Logged out: %1").arg(text));
        return;
    case RPL_SASLSUCCESS:
        if (m_state == State::Authenticating) {
            if (m_scram) {
                refuseServer(step);   // a yes before the server proved it knows the password
                return;
            }
            step.notes.append(QStringLiteral("SASL login succeeded"));
            finish(step);
        }
        return;
    case RPL_SASLMECHS:
        step.notes.append(QStringLiteral("SASL: the server offers the mechanisms %1")
                              .arg(message.params.value(1)));
        return;
    default:
        break;
    }
    if (m_state != State::Authenticating)
        return;
    QString why;
    switch (numeric) {
    case ERR_NICKLOCKED: why = QStringLiteral("the account is locked or the nick is in use by another account"); break;
    case ERR_SASLFAIL: why = QStringLiteral("wrong account or password, or the mechanism failed"); break;
    case ERR_SASLTOOLONG: why = QStringLiteral("the login message was too long"); break;
    case ERR_SASLABORTED: why = QStringLiteral("the login was aborted"); break;
    case ERR_SASLALREADY: why = QStringLiteral("already logged in"); break;
    default: why = text; break;
    }
    if (numeric == ERR_SASLALREADY) {
        step.notes.append(QStringLiteral("SASL: %1 (%2)").arg(why, text));
        finish(step);
        return;
    }
    saslFailed(QStringLiteral("SASL login failed (%1): %2 (%3)").arg(numeric).arg(why, text), step);
    if (step.stopReason.isEmpty())
        finish(step);
}

// A console line; then either registration goes on without the account or the session stops.
void CapNegotiator::saslFailed(const QString &why, Step &step)
{
    m_scram.reset();
    if (m_sasl.required) {
        step.notes.append(why);
        step.stopReason = QStringLiteral("%1; not connecting without the account login").arg(why);
        step.lines.append(QByteArrayLiteral("QUIT :SASL login failed"));
        m_state = State::Done;
        return;
    }
    step.notes.append(QStringLiteral("%1; connecting without the account login").arg(why));
}

void CapNegotiator::sendMessage(const QByteArray &message, Step &step)
{
    for (const QByteArray &chunk : AuthenticateChunks(message))
        step.lines.append("AUTHENTICATE " + chunk);
}

void CapNegotiator::finish(Step &step)
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    step.lines.append(QByteArrayLiteral("CAP END"));
}
