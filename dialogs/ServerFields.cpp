#include "dialogs/ServerFields.h"

#include "core/SecretStore.h"
#include "core/ServerProfile.h"
#include "core/Settings.h"
#include "dialogs/DialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

ServerFields::ServerFields(QFormLayout *form, QObject *parent) : QObject(parent)
{
    m_port = AddTextField(form, QStringLiteral("serverPort"), QStringLiteral("Port"));
    m_tls = new QCheckBox(QStringLiteral("TLS"));
    m_tls->setObjectName(QStringLiteral("serverTls"));
    form->addRow(QString(), m_tls);
    m_password = AddTextField(form, QStringLiteral("serverPassword"), QStringLiteral("Server password"));
    m_sasl = new QComboBox;
    m_sasl->setObjectName(QStringLiteral("serverSasl"));
    m_sasl->addItems({QString(), QStringLiteral("PLAIN"), QStringLiteral("EXTERNAL"), QStringLiteral("SCRAM-SHA-256")});
    form->addRow(QStringLiteral("SASL"), m_sasl);
    m_account = AddTextField(form, QStringLiteral("serverAccount"), QStringLiteral("Account"));
    m_saslPassword = AddTextField(form, QStringLiteral("serverSaslPassword"), QStringLiteral("SASL password"));
    for (QLineEdit *secret : {m_password, m_saslPassword})
        secret->setEchoMode(QLineEdit::Password);
    m_secretNote = new QLabel(SecretStore::noServiceNote());
    m_secretNote->setObjectName(QStringLiteral("secretServiceNote"));
    m_secretNote->setWordWrap(true);
    form->addRow(QString(), m_secretNote);
    // Ticking TLS moves an untouched default port along.
    connect(m_tls, &QCheckBox::toggled, this, [this](bool tls) {
        if (m_port->text() == QString::number(DefaultPort(!tls)))
            m_port->setText(QString::number(DefaultPort(tls)));
    });
}

void ServerFields::showServer(const QString &settingsPath, const QString &serverListPath, const QString &host,
                              std::optional<int> connectedPort)
{
    m_host = host.trimmed();
    m_settingsPath = settingsPath;
    setEnabled(!m_host.isEmpty());
    const ServerProfile profile = m_host.isEmpty() ? ServerProfile{}
                                                   : ReadServerProfile(IniFile(settingsPath), serverListPath, m_host);
    m_secretNote->setVisible(!SecretStore::serviceAvailable());
    const QSignalBlocker blocker(m_tls);
    m_port->setText(m_host.isEmpty() ? QString() : QString::number(connectedPort.value_or(profile.port)));
    m_savedPort = connectedPort ? QString::number(profile.port) : QString();
    m_tls->setChecked(profile.tls);
    // A secret not in the file may be in the secret service.
    const auto secret = [this](const QString &inFile, const char *key) {
        return inFile.isEmpty() && !m_host.isEmpty()
                   ? SecretStore::read(m_host, QLatin1String(key)).value_or(QString())
                   : inFile;
    };
    m_password->setText(secret(profile.password, "PASSWORD"));
    const int sasl = m_sasl->findText(profile.sasl);
    m_sasl->setCurrentIndex(sasl < 0 ? 0 : sasl);
    m_account->setText(profile.account);
    m_saslPassword->setText(secret(profile.saslPassword, "SASLPASSWORD"));
}

void ServerFields::setEnabled(bool enabled)
{
    for (QWidget *field : std::initializer_list<QWidget *>{m_port, m_tls, m_password, m_sasl, m_account, m_saslPassword})
        field->setEnabled(enabled);
}

bool ServerFields::check(QWidget *dialog) const
{
    if (m_host.isEmpty() || ParsePortText(m_port->text()))
        return true;
    QMessageBox::warning(dialog, dialog->windowTitle(),
                         QStringLiteral("The port of %1 must be a number from 1 to 65535.").arg(m_host));
    m_port->setFocus();
    return false;
}

QList<IniChange> ServerFields::changes() const
{
    if (m_host.isEmpty())
        return {};
    const QString section = ServerSectionName(m_host);
    const QString portText = m_savedPort.isEmpty() || m_port->isModified() ? m_port->text() : m_savedPort;
    const std::optional<PortText> port = ParsePortText(portText);
    // To the secret service when one runs (the file then keeps no copy); else into the file,
    // which only its owner may read from now on (writes keep that).
    bool secretInFile = false;
    const auto secret = [&](const QLineEdit *field, const char *key) {
        if (SecretStore::write(m_host, QLatin1String(key), field->text()))
            return QString();
        secretInFile = secretInFile || !field->text().isEmpty();
        return field->text();
    };
    const QString password = secret(m_password, "PASSWORD");
    const QString saslPassword = secret(m_saslPassword, "SASLPASSWORD");
    if (secretInFile) {
        SecretStore::restrictToOwner(m_settingsPath);
        SecretStore::notePasswordInFile();
    }
    return {
        {section, QStringLiteral("PORT"), port ? QString::number(port->port) : portText.trimmed()},
        {section, QStringLiteral("TLS"), YesNoText(m_tls->isChecked() || (port && port->tls))},
        {section, QStringLiteral("PASSWORD"), password},
        {section, QStringLiteral("SASL"), m_sasl->currentText()},
        {section, QStringLiteral("ACCOUNT"), m_account->text()},
        {section, QStringLiteral("SASLPASSWORD"), saslPassword},
    };
}
