#include "dialogs/DccConnectionsPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {
// A bandwidth limit's box: kilobytes per second, 0 for none.
void LimitBox(QSpinBox *box)
{
    box->setSingleStep(50);
    box->setSuffix(QStringLiteral(" kB/s"));
    box->setSpecialValueText(QStringLiteral("no limit"));
}
} // namespace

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
    LimitBox(m_fields.addCount(form, "DCC_SendLimit", QStringLiteral("DccSendLimit")));
    LimitBox(m_fields.addCount(form, "DCC_ReceiveLimit", QStringLiteral("DccReceiveLimit")));
    QCheckBox *autoAccept = m_fields.addCheck(form, "DCC_AutoAccept", QStringLiteral("DccAutoAccept"));
    QLineEdit *masks = m_fields.addText(form, "DCC_AutoAcceptMasks", QStringLiteral("DccAutoAcceptMasks"),
                                        [](const QString &text) { return text.simplified(); });
    masks->setPlaceholderText(QStringLiteral("alice bob!*@*.example.org"));
    masks->setToolTip(QStringLiteral("Nicks or nick!user@host masks with * and ?, separated by blanks"));
    masks->setMaxLength(254);
    masks->setEnabled(false);   // until files are accepted unasked
    connect(autoAccept, &QCheckBox::toggled, masks, &QWidget::setEnabled);
}
