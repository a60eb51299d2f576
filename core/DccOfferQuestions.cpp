// DCC queries from peers: offers are checked, asked about without holding anything up, and
// accepted into windows; resume requests and acceptances and the answers to our passive offers
// go straight to the DCC component.

#include "core/ClientManager.h"

#include "core/DccOffer.h"
#include "core/TransferText.h"
#include "core/Views.h"
#include "protocol/DccEngine.h"
#include "protocol/IrcEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

// A received name as it can be shown: control characters become "?".
QString Printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return text;
}

struct Resumable
{
    QString path;
    qint64 position = -1;
};

// A file in the save folder that an offer can continue: "name.part" of at most the offered size,
// else "name" when it is shorter than offered. Links are never written through.
Resumable FindResumable(const QString &folder, const QString &name, qint64 size)
{
    const QDir dir(folder);
    const QFileInfo part(dir.filePath(name + QStringLiteral(".part")));
    if (part.isFile() && !part.isSymLink() && part.size() <= size)
        return {part.filePath(), part.size()};
    const QFileInfo whole(dir.filePath(name));
    if (whole.isFile() && !whole.isSymLink() && whole.size() < size)
        return {whole.filePath(), whole.size()};
    return {};
}

} // namespace

void ClientManager::applyDccSettings()
{
    m_dcc->setOfferAddressText(DCC_OfferAddress);
    m_dcc->setPortRange(DCC_PortRange);
    m_dcc->setPassive(DCC_Passive);
    // Kilobytes per second in the settings, bytes for the component.
    m_dcc->setSendLimitRate(qint64(property("DCC_SendLimit").toInt()) * 1000);
    m_dcc->setReceiveLimitRate(qint64(property("DCC_ReceiveLimit").toInt()) * 1000);
}

void ClientManager::handleDccOffer(const IrcCtcpEvent &query)
{
    const QString &nick = query.sender.nick;
    QString problem;
    std::optional<DccOffer> offer = DccOffer::parse(nick, query.extras, &problem);
    if (!offer) {
        // No question, but the user learns that the peer sent something and what was wrong.
        appendEvent(consoleOutput(), LineEvent::DccNote,
                    {.text = QStringLiteral("Ignored a malformed DCC query from %1: %2")
                                 .arg(Printable(nick), Printable(problem))},
                    CLR_CTCP);
        return;
    }
    applyDccSettings();
    if (takeDccAnswer(*offer))
        return;
    if (offer->kind == DccOffer::Kind::Send) {
        const QString name = SafeReceivedFileName(offer->fileName);
        if (name.isEmpty()) {
            appendEvent(consoleOutput(), LineEvent::DccNote,
                        {.text = QStringLiteral("Refused a file from %1: the name \"%2\" cannot be saved safely")
                                     .arg(nick, Printable(offer->fileName))},
                        CLR_CTCP);
            return;
        }
        offer->fileName = name;
    }
    // A passive offer asks us to listen: its address is never connected to.
    if (!offer->isPassive()) {
        const QString refusal = RefusalOfOfferTarget(offer->address, offer->port);
        if (!refusal.isEmpty()) {
            appendEvent(consoleOutput(), LineEvent::DccNote,
                        {.text = QStringLiteral("Refused an offer from %1 (%2:%3): %4")
                                     .arg(nick, offer->address).arg(offer->port).arg(refusal)},
                        CLR_CTCP);
            return;
        }
    }
    // A file from a sender on the auto-accept list comes in without a question, unless the
    // question would have warned about it (an offer into the local network, too little space).
    const auto isAcceptedUnasked = [this, &query](const DccOffer &file) {
        if (!property("DCC_AutoAccept").toBool())
            return false;
        const QString &prefix = query.sender.prefix;
        const QString sender = prefix.contains(QLatin1Char('!')) ? prefix : file.nick + QStringLiteral("!@");
        if (!IsAutoAcceptedSender(property("DCC_AutoAcceptMasks").toString(), sender))
            return false;
        if (!file.isPassive() && IsLocalNetworkAddress(file.address)
            && !IsLocalHost(query.sender.host))
            return false;
        const qint64 available = QStorageInfo(saveDirectory()).bytesAvailable();
        return available < 0 || file.size <= available;
    };
    if (offer->kind == DccOffer::Kind::Send && isAcceptedUnasked(*offer)) {
        appendEvent(consoleOutput(), LineEvent::DccNote,
                    {.text = QStringLiteral("Accepting %1 (%2 bytes) from %3 without asking: the sender is on the "
                                            "auto-accept list")
                                 .arg(offer->fileName, offer->sizeText, nick)},
                    CLR_CTCP);
        acceptFile(*offer, QString(), -1);
        return;
    }
    if (m_openOfferQuestions >= MaxOpenOfferQuestions) {
        appendEvent(consoleOutput(), LineEvent::DccNote,
                    {.text = QStringLiteral("Ignored an offer from %1: too many offers waiting").arg(nick)},
                    CLR_CTCP);
        return;
    }
    askAboutOffer(*offer, query.sender.host);
}

// Resumes, their acceptance and answers to our passive offers: true when the query was one.
bool ClientManager::takeDccAnswer(const DccOffer &offer)
{
    const QString name = Printable(offer.fileName);
    switch (offer.kind) {
    case DccOffer::Kind::Resume:
        if (!m_dcc->resumeRequested(offer.nick, offer.port, offer.position, offer.token))
            appendEvent(consoleOutput(), LineEvent::DccNote,
                        {.text = QStringLiteral("Ignored a request from %1 to resume %2: no such offer is waiting")
                                     .arg(offer.nick, name)},
                        CLR_CTCP);
        return true;
    case DccOffer::Kind::Accept:
        if (!m_dcc->resumeAccepted(offer.nick, offer.port, offer.position, offer.token))
            appendEvent(consoleOutput(), LineEvent::DccNote,
                        {.text = QStringLiteral("Ignored an acceptance from %1 to resume %2: no resume was asked")
                                     .arg(offer.nick, name)},
                        CLR_CTCP);
        return true;
    case DccOffer::Kind::Chat:
    case DccOffer::Kind::Send:
        break;
    }
    // An offer with a real port and a token may answer a passive offer of ours.
    return !offer.isPassive() && !offer.token.isEmpty()
           && m_dcc->answerPassive(offer.nick, offer.kind == DccOffer::Kind::Chat, offer.token, offer.address,
                                   offer.port);
}

void ClientManager::askAboutOffer(const DccOffer &offer, const QString &senderHost)
{
    const bool chat = offer.kind == DccOffer::Kind::Chat;
    const QString where = offer.isPassive() ? QStringLiteral("%1, passive").arg(offer.address)
                                            : QStringLiteral("%1:%2").arg(offer.address).arg(offer.port);
    OfferQuestion question;
    question.title = chat ? QStringLiteral("Tarvex: DCC Chat") : QStringLiteral("Tarvex: DCC");
    question.text = chat ? QStringLiteral("Accept DCC Chat From %1 (%2)?").arg(offer.nick, where)
                         : QStringLiteral("Accept %1 (%2 bytes) from %3 (%4)?")
                               .arg(offer.fileName, offer.sizeText, offer.nick, where);
    // A remote sender that points into the user's own network may be aiming at a local service.
    if (!offer.isPassive() && IsLocalNetworkAddress(offer.address) && !IsLocalHost(senderHost))
        question.text += QStringLiteral("\n\nWarning: %1 is not on your network, but the offer points at %2 inside it. "
                                        "Accepting connects to whatever listens there.")
                             .arg(offer.nick, offer.address);
    if (m_session->irc && m_session->irc->proxy().kind != IrcProxySettings::Kind::None)
        question.text += QStringLiteral("\n\nDCC does not go through this network's proxy: accepting connects "
                                        "directly, and %1 sees your address.").arg(offer.nick);
    Resumable resumable;
    if (!chat) {
        const QString folder = saveDirectory();
        resumable = FindResumable(folder, offer.fileName, offer.size);
        question.canResume = resumable.position >= 0;
        const qint64 needed = offer.size - std::max<qint64>(resumable.position, 0);
        const qint64 available = QStorageInfo(folder).bytesAvailable();
        if (available >= 0 && needed > available)
            question.text += QStringLiteral("\n\nWarning: the file is larger than the free space in %1 (%2 free).")
                                 .arg(QDir::toNativeSeparators(folder), SizeInWords(available));
        if (question.canResume)
            question.text += QStringLiteral("\n\n%1 holds %2 bytes of it already.")
                                 .arg(QFileInfo(resumable.path).fileName()).arg(resumable.position);
    }
    ++m_openOfferQuestions;
    QPointer<ClientManager> self(this);
    m_windows->askAboutOffer(question, [self, offer, resumable](OfferAnswer answer) {
        if (!self)
            return;
        --self->m_openOfferQuestions;
        if (answer == OfferAnswer::Decline)
            return;
        self->applyDccSettings();
        if (offer.kind == DccOffer::Kind::Chat)
            self->acceptChat(offer);
        else if (answer == OfferAnswer::Resume && resumable.position >= 0)
            self->acceptFile(offer, resumable.path, resumable.position);
        else
            self->acceptFile(offer, QString(), -1);
    });
}

void ClientManager::acceptChat(const DccOffer &offer)
{
    DccChatView *window = m_windows->createDccChatWindow();
    if (!window)
        return;
    window->setCaption(DccChatCaption(offer.nick));
    registerDccWindow(window);
    if (offer.isPassive())
        m_dcc->acceptPassiveChat(offer.nick, offer.token, window->windowObject());
    else
        m_dcc->AcceptChat(offer.nick, offer.address, offer.port, window->windowObject());
}

void ClientManager::acceptFile(const DccOffer &offer, const QString &resumePath, qint64 position)
{
    DccTransferView *window = m_windows->createDccTransferWindow();
    if (!window)
        return;
    registerDccWindow(window);
    DccFileOffer file;
    file.nick = offer.nick;
    file.fileName = offer.fileName;
    file.address = offer.address;
    file.port = offer.port;
    file.size = offer.size;
    file.token = offer.token;
    // The component never overwrites: a new file gets a free name beside those that exist.
    if (resumePath.isEmpty())
        m_dcc->receiveFile(file, QDir(saveDirectory()).filePath(offer.fileName), -1, 1024, window->windowObject());
    else
        m_dcc->receiveFile(file, resumePath, position, 1024, window->windowObject());
}

QString ClientManager::saveDirectory() const
{
    QString folder = DCC_SaveDir.trimmed();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(folder);
    return folder;
}
