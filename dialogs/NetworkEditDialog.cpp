#include "dialogs/NetworkEditDialog.h"

#include "core/ServerProfile.h"
#include "dialogs/DialogParts.h"
#include "dialogs/ProxyFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
enum ServerColumns { HostColumn, PortColumn, TlsColumn };
enum ChannelColumns { NameColumn, KeyColumn };

QTableWidget *MakeTable(const QString &name, const QStringList &headers)
{
    auto *table = new QTableWidget(0, int(headers.size()));
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->setMinimumWidth(320);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

QString CellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// A table with Add and Remove buttons under it.
QGroupBox *TableBox(const QString &caption, QTableWidget *table, const QString &name,
                    const std::function<void()> &addRow)
{
    auto *box = new QGroupBox(caption);
    auto *add = MakeButton(QStringLiteral("add") + name, QStringLiteral("Add"));
    auto *remove = MakeButton(QStringLiteral("remove") + name, QStringLiteral("Remove"));
    QObject::connect(add, &QPushButton::clicked, table, [table, addRow] {
        addRow();
        table->setCurrentCell(table->rowCount() - 1, 0);
        table->editItem(table->item(table->rowCount() - 1, 0));
    });
    QObject::connect(remove, &QPushButton::clicked, table, [table] {
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(table);
    layout->addLayout(buttons);
    return box;
}
} // namespace

NetworkEditDialog::NetworkEditDialog(const Network &network, Store store, QWidget *parent)
    : QDialog(parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("NetworkEdit"));
    setWindowTitle(network.name.isEmpty() ? QStringLiteral("New Network") : QStringLiteral("Edit %1").arg(network.name));

    auto *top = new QFormLayout;
    m_name = AddTextField(top, QStringLiteral("networkName"), QStringLiteral("Network name"), network.name);

    m_servers = MakeTable(QStringLiteral("serverTable"), {QStringLiteral("Host"), QStringLiteral("Port"), QStringLiteral("TLS")});
    for (const NetworkServer &server : network.servers)
        addServerRow(server);
    if (network.servers.isEmpty())
        addServerRow({QString(), DefaultPort(true), true});
    m_channels = MakeTable(QStringLiteral("channelTable"), {QStringLiteral("Channel"), QStringLiteral("Key")});
    m_channels->horizontalHeader()->setSectionResizeMode(KeyColumn, QHeaderView::Stretch);
    for (const NetworkChannel &channel : network.channels)
        addChannelRow(channel);

    auto *names = new QGroupBox(QStringLiteral("Names (empty: the ones of the Network List)"));
    auto *namesForm = new QFormLayout(names);
    m_nick = AddTextField(namesForm, QStringLiteral("networkNick"), QStringLiteral("Nick name"), network.nick);
    m_altNick = AddTextField(namesForm, QStringLiteral("networkAltNick"), QStringLiteral("Alternative nick"), network.altNick);
    m_userName = AddTextField(namesForm, QStringLiteral("networkUserName"), QStringLiteral("User name"), network.userName);
    m_realName = AddTextField(namesForm, QStringLiteral("networkRealName"), QStringLiteral("Real name"), network.realName);

    auto *login = new QGroupBox(QStringLiteral("Login"));
    auto *loginForm = new QFormLayout(login);
    m_password = AddTextField(loginForm, QStringLiteral("networkPassword"), QStringLiteral("Server password"), network.password);
    m_sasl = new QComboBox;
    m_sasl->setObjectName(QStringLiteral("networkSasl"));
    m_sasl->addItems({QString(), QStringLiteral("PLAIN"), QStringLiteral("EXTERNAL"), QStringLiteral("SCRAM-SHA-256")});
    m_sasl->setCurrentIndex(std::max(0, m_sasl->findText(network.sasl)));
    loginForm->addRow(QStringLiteral("SASL"), m_sasl);
    m_account = AddTextField(loginForm, QStringLiteral("networkAccount"), QStringLiteral("Account"), network.account);
    m_saslPassword = AddTextField(loginForm, QStringLiteral("networkSaslPassword"), QStringLiteral("SASL password"),
                                  network.saslPassword);
    for (QLineEdit *secret : {m_password, m_saslPassword})
        secret->setEchoMode(QLineEdit::Password);

    auto *commands = new QGroupBox(QStringLiteral("Commands after connecting (one a line)"));
    m_commands = new QPlainTextEdit(network.commands.join(QLatin1Char('\n')));
    m_commands->setObjectName(QStringLiteral("networkCommands"));
    (new QVBoxLayout(commands))->addWidget(m_commands);

    m_connectAtStart = MakeCheckBox(QStringLiteral("connectAtStart"), QStringLiteral("Connect at start"));
    m_connectAtStart->setChecked(network.connectAtStart);

    auto *ok = MakeButton(QStringLiteral("saveNetwork"), QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = MakeButton(QStringLiteral("cancelNetwork"), QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, &NetworkEditDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_connectAtStart);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *left = new QVBoxLayout;
    left->addWidget(TableBox(QStringLiteral("Servers (tried in turn)"), m_servers, QStringLiteral("Server"),
                             [this] { addServerRow({QString(), DefaultPort(true), true}); }));
    left->addWidget(TableBox(QStringLiteral("Channels to join"), m_channels, QStringLiteral("Channel"),
                             [this] { addChannelRow({}); }));
    auto *right = new QVBoxLayout;
    right->addWidget(names);
    right->addWidget(login);
    right->addWidget(m_proxy = new ProxyFields(network.proxy));
    right->addWidget(commands);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

void NetworkEditDialog::addServerRow(const NetworkServer &server)
{
    const int row = m_servers->rowCount();
    m_servers->insertRow(row);
    m_servers->setItem(row, HostColumn, new QTableWidgetItem(server.host));
    m_servers->setItem(row, PortColumn, new QTableWidgetItem(QString::number(server.port)));
    auto *tls = new QTableWidgetItem;
    tls->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    tls->setCheckState(server.tls ? Qt::Checked : Qt::Unchecked);
    m_servers->setItem(row, TlsColumn, tls);
}

void NetworkEditDialog::addChannelRow(const NetworkChannel &channel)
{
    const int row = m_channels->rowCount();
    m_channels->insertRow(row);
    m_channels->setItem(row, NameColumn, new QTableWidgetItem(channel.name));
    m_channels->setItem(row, KeyColumn, new QTableWidgetItem(channel.key));
}

Network NetworkEditDialog::network() const
{
    Network network;
    network.name = m_name->text().trimmed();
    for (int row = 0; row < m_servers->rowCount(); ++row) {
        const QString host = CellText(m_servers, row, HostColumn);
        const QString portText = CellText(m_servers, row, PortColumn);
        if (host.isEmpty() && portText.isEmpty())
            continue;   // a row added and left empty
        const std::optional<PortText> port = ParsePortText(portText);
        const QTableWidgetItem *tls = m_servers->item(row, TlsColumn);
        network.servers.append({host, port ? port->port : 0,
                                (tls && tls->checkState() == Qt::Checked) || (port && port->tls)});
    }
    for (int row = 0; row < m_channels->rowCount(); ++row)
        if (const QString name = CellText(m_channels, row, NameColumn); !name.isEmpty())
            network.channels.append({name, CellText(m_channels, row, KeyColumn)});
    network.nick = m_nick->text().trimmed();
    network.altNick = m_altNick->text().trimmed();
    network.userName = m_userName->text().trimmed();
    network.realName = m_realName->text().trimmed();
    network.password = m_password->text();
    network.sasl = m_sasl->currentText();
    network.account = m_account->text().trimmed();
    network.saslPassword = m_saslPassword->text();
    for (const QString &line : m_commands->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            network.commands << line.trimmed();
    network.connectAtStart = m_connectAtStart->isChecked();
    network.proxy = m_proxy->proxy();
    return network;
}

void NetworkEditDialog::save()
{
    const QString problem = m_store(network());
    if (problem.isEmpty()) {
        accept();
        return;
    }
    QMessageBox::warning(this, windowTitle(), problem);
}
