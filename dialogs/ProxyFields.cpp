#include "dialogs/ProxyFields.h"

#include "dialogs/DialogParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {
using Kind = IrcProxySettings::Kind;
// The choices in the order of the list.
const Kind Kinds[] = {Kind::None, Kind::Socks5, Kind::Http, Kind::System};
} // namespace

ProxyFields::ProxyFields(const IrcProxySettings &proxy, QWidget *parent)
    : QGroupBox(QStringLiteral("Proxy"), parent)
{
    setObjectName(QStringLiteral("networkProxy"));
    auto *form = new QFormLayout(this);
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("proxyKind"));
    m_kind->addItems({QStringLiteral("None (direct)"), QStringLiteral("SOCKS5"), QStringLiteral("HTTP (CONNECT)"),
                      QStringLiteral("The system's proxy")});
    for (int i = 0; i < int(std::size(Kinds)); ++i)
        if (Kinds[i] == proxy.kind)
            m_kind->setCurrentIndex(i);
    form->addRow(QStringLiteral("Type"), m_kind);
    m_host = AddTextField(form, QStringLiteral("proxyHost"), QStringLiteral("Host"), proxy.host);
    m_port = AddTextField(form, QStringLiteral("proxyPort"), QStringLiteral("Port"),
                          proxy.port ? QString::number(proxy.port) : QString());
    m_user = AddTextField(form, QStringLiteral("proxyUser"), QStringLiteral("User"), proxy.user);
    m_password = AddTextField(form, QStringLiteral("proxyPassword"), QStringLiteral("Password"), proxy.password);
    m_password->setEchoMode(QLineEdit::Password);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ProxyFields::followKind);
    followKind();
}

IrcProxySettings ProxyFields::proxy() const
{
    IrcProxySettings proxy;
    proxy.kind = Kinds[qBound(0, m_kind->currentIndex(), int(std::size(Kinds)) - 1)];
    if (proxy.kind != Kind::Socks5 && proxy.kind != Kind::Http)
        return proxy;
    proxy.host = m_host->text().trimmed();
    bool number = false;
    const int port = m_port->text().trimmed().toInt(&number);
    proxy.port = number && port > 0 && port <= 65535 ? quint16(port) : 0;
    proxy.user = m_user->text().trimmed();
    proxy.password = m_password->text();
    return proxy;
}

// Only a proxy of our own has an address and a login.
void ProxyFields::followKind()
{
    const Kind kind = Kinds[qBound(0, m_kind->currentIndex(), int(std::size(Kinds)) - 1)];
    const bool own = kind == Kind::Socks5 || kind == Kind::Http;
    for (QLineEdit *field : {m_host, m_port, m_user, m_password})
        field->setEnabled(own);
}
