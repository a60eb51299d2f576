#include "dialogs/DccConnectionsPage.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

DccConnectionsPage::DccConnectionsPage(QWidget *parent) : SetupPage(parent)
{
    setObjectName(QStringLiteral("dccconn_fr"));
    auto *form = new QFormLayout(this);
    QLineEdit *ports = m_fields.addText(form, "DCC_PortRange", QStringLiteral("DccPortRange"),
                                        [](const QString &text) { return text.simplified().remove(QLatin1Char(' ')); });
    ports->setPlaceholderText(QStringLiteral("any free port"));
    ports->setToolTip(QStringLiteral("One port or a range such as 5000-5010"));
    ports->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*(\\d{1,5}(\\s*-\\s*\\d{0,5})?)?\\s*")), ports));
    QLineEdit *address = m_fields.addText(form, "DCC_OfferAddress", QStringLiteral("DccOfferAddress"),
                                          [](const QString &text) { return text.trimmed(); });
    address->setPlaceholderText(QStringLiteral("the address of the IRC connection"));
    address->setToolTip(QStringLiteral("The IPv4 address that offers name, such as a router's public address"));
    address->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*(\\d{1,3}(\\.\\d{0,3}){0,3})?\\s*")), address));
    m_fields.addCheck(form, "DCC_Passive", QStringLiteral("DccPassive"));
}
