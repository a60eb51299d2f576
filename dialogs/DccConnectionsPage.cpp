#include "dialogs/DccConnectionsPage.h"

#include "core/Settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

DccConnectionsPage::DccConnectionsPage(QWidget *parent)
    : SetupPage(parent)
    , m_portRange(new QLineEdit)
    , m_offerAddress(new QLineEdit)
    , m_passive(new QCheckBox(QStringLiteral("Ask the peer to listen for my sends and chats (passive DCC, "
                                             "behind NAT)")))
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
}

void DccConnectionsPage::fill(const QObject *client)
{
    const auto setting = [client](const char *property) { return client ? client->property(property) : QVariant(); };
    m_portRange->setText(setting("DCC_PortRange").toString());
    m_offerAddress->setText(setting("DCC_OfferAddress").toString());
    m_passive->setChecked(setting("DCC_Passive").toBool());
}

QList<IniChange> DccConnectionsPage::changes() const
{
    return {
        {QStringLiteral("DCC"), QStringLiteral("DCCPORTRANGE"), m_portRange->text().simplified().remove(QLatin1Char(' '))},
        {QStringLiteral("DCC"), QStringLiteral("DCCOFFERADDRESS"), m_offerAddress->text().trimmed()},
        {QStringLiteral("DCC"), QStringLiteral("DCCPASSIVE"), YesNoText(m_passive->isChecked())},
    };
}
