#include "dialogs/DccConnectionsPage.h"

#include "core/Settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {
QSpinBox *LimitBox(const char *objectName)
{
    auto *box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setRange(0, 1000000);
    box->setSingleStep(50);
    box->setSuffix(QStringLiteral(" kB/s"));
    box->setSpecialValueText(QStringLiteral("no limit"));
    return box;
}
} // namespace

DccConnectionsPage::DccConnectionsPage(QWidget *parent)
    : SetupPage(parent)
    , m_portRange(new QLineEdit)
    , m_offerAddress(new QLineEdit)
    , m_passive(new QCheckBox(QStringLiteral("Ask the peer to listen for my sends and chats (passive DCC, "
                                             "behind NAT)")))
    , m_sendLimit(LimitBox("DccSendLimit"))
    , m_receiveLimit(LimitBox("DccReceiveLimit"))
    , m_autoAccept(new QCheckBox(QStringLiteral("Accept files without asking from these senders (into the DCC "
                                                "folder, never overwriting):")))
    , m_autoAcceptMasks(new QLineEdit)
{
    setObjectName(QStringLiteral("dccconn_fr"));
    m_portRange->setObjectName(QStringLiteral("DccPortRange"));
    m_portRange->setPlaceholderText(QStringLiteral("any free port"));
    m_portRange->setToolTip(QStringLiteral("One port or a range such as 5000-5010"));
    m_portRange->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*(\\d{1,5}(\\s*-\\s*\\d{0,5})?)?\\s*")), m_portRange));
    m_offerAddress->setObjectName(QStringLiteral("DccOfferAddress"));
    m_offerAddress->setPlaceholderText(QStringLiteral("the address of the IRC connection"));
    m_offerAddress->setToolTip(QStringLiteral("The IPv4 address that offers name, such as a router's public "
                                              "address"));
    m_offerAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*(\\d{1,3}(\\.\\d{0,3}){0,3})?\\s*")), m_offerAddress));
    m_passive->setObjectName(QStringLiteral("DccPassive"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Listen ports:"), m_portRange);
    form->addRow(QStringLiteral("Offer address:"), m_offerAddress);
    form->addRow(m_passive);
    form->addRow(QStringLiteral("Send limit:"), m_sendLimit);
    form->addRow(QStringLiteral("Receive limit:"), m_receiveLimit);
    m_autoAccept->setObjectName(QStringLiteral("DccAutoAccept"));
    m_autoAcceptMasks->setObjectName(QStringLiteral("DccAutoAcceptMasks"));
    m_autoAcceptMasks->setPlaceholderText(QStringLiteral("alice bob!*@*.example.org"));
    m_autoAcceptMasks->setToolTip(QStringLiteral("Nicks or nick!user@host masks with * and ?, separated by blanks"));
    m_autoAcceptMasks->setMaxLength(254);
    m_autoAcceptMasks->setEnabled(false);
    connect(m_autoAccept, &QCheckBox::toggled, m_autoAcceptMasks, &QWidget::setEnabled);
    form->addRow(m_autoAccept);
    form->addRow(QStringLiteral("Senders:"), m_autoAcceptMasks);
}

void DccConnectionsPage::fill(const QObject *client)
{
    const auto setting = [client](const char *property) { return client ? client->property(property) : QVariant(); };
    m_portRange->setText(setting("DCC_PortRange").toString());
    m_offerAddress->setText(setting("DCC_OfferAddress").toString());
    m_passive->setChecked(setting("DCC_Passive").toBool());
    m_sendLimit->setValue(setting("DCC_SendLimit").toInt());
    m_receiveLimit->setValue(setting("DCC_ReceiveLimit").toInt());
    m_autoAccept->setChecked(setting("DCC_AutoAccept").toBool());
    m_autoAcceptMasks->setText(setting("DCC_AutoAcceptMasks").toString());
}

QList<IniChange> DccConnectionsPage::changes() const
{
    return {
        {QStringLiteral("DCC"), QStringLiteral("DCCPORTRANGE"), m_portRange->text().simplified().remove(QLatin1Char(' '))},
        {QStringLiteral("DCC"), QStringLiteral("DCCOFFERADDRESS"), m_offerAddress->text().trimmed()},
        {QStringLiteral("DCC"), QStringLiteral("DCCPASSIVE"), YesNoText(m_passive->isChecked())},
        {QStringLiteral("DCC"), QStringLiteral("DCCSENDLIMIT"), QString::number(m_sendLimit->value())},
        {QStringLiteral("DCC"), QStringLiteral("DCCRECEIVELIMIT"), QString::number(m_receiveLimit->value())},
        {QStringLiteral("DCC"), QStringLiteral("DCCAUTOACCEPT"), YesNoText(m_autoAccept->isChecked())},
        {QStringLiteral("DCC"), QStringLiteral("DCCAUTOACCEPTMASKS"), m_autoAcceptMasks->text().simplified()},
    };
}
