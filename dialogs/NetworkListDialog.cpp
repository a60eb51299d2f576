#include "dialogs/NetworkListDialog.h"

#include "core/ProgramDir.h"
#include "dialogs/DialogParts.h"
#include "dialogs/NetworkEditDialog.h"
#include "text/IniFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString ClientSection = QStringLiteral("CLIENT");
const QStringList NameKeys = {QStringLiteral("NICKNAME"), QStringLiteral("ALTNICKNAME"), QStringLiteral("USERNAME"),
                              QStringLiteral("REALNAME")};

QString ServersText(const Network &network)
{
    QStringList servers;
    for (const NetworkServer &server : network.servers)
        servers << QStringLiteral("%1 %2%3").arg(server.host, server.tls ? QStringLiteral("+") : QString(),
                                                 QString::number(server.port));
    return servers.join(QStringLiteral(", "));
}
} // namespace

NetworkListDialog::NetworkListDialog(const QString &programDirectory, QWidget *parent, NetworkSecrets *secrets)
    : QDialog(parent), m_programDirectory(programDirectory), m_list(secrets)
{
    setObjectName(QStringLiteral("NetworkList"));
    setWindowTitle(QStringLiteral("Network List"));

    auto *names = new QGroupBox(QStringLiteral("User information"));
    auto *form = new QFormLayout(names);
    m_nick = AddTextField(form, QStringLiteral("nickName"), QStringLiteral("Nick name"));
    m_altNick = AddTextField(form, QStringLiteral("altNickName"), QStringLiteral("Alternative nick"));
    m_userName = AddTextField(form, QStringLiteral("userName"), QStringLiteral("User name"));
    m_realName = AddTextField(form, QStringLiteral("realName"), QStringLiteral("Real name"));

    m_networks = new QListWidget;
    m_networks->setObjectName(QStringLiteral("networkList"));
    auto *add = MakeButton(QStringLiteral("addNetwork"), QStringLiteral("Add"));
    m_editButton = MakeButton(QStringLiteral("editNetwork"), QStringLiteral("Edit"));
    m_removeButton = MakeButton(QStringLiteral("removeNetwork"), QStringLiteral("Remove"));
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(m_editButton);
    listButtons->addWidget(m_removeButton);
    listButtons->addStretch();
    auto *networksBox = new QGroupBox(QStringLiteral("Networks"));
    auto *networksLayout = new QHBoxLayout(networksBox);
    networksLayout->addWidget(m_networks);
    networksLayout->addLayout(listButtons);

    m_problems = new QLabel;
    m_problems->setObjectName(QStringLiteral("listProblems"));
    m_problems->setWordWrap(true);
    m_problems->hide();

    m_showAtStart = MakeCheckBox(QStringLiteral("showAtStart"), QStringLiteral("Show at start"));
    m_connectButton = MakeButton(QStringLiteral("connectNetwork"), QStringLiteral("Connect"));
    m_connectButton->setDefault(true);
    auto *close = MakeButton(QStringLiteral("closeList"), QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_showAtStart);
    buttons->addStretch();
    buttons->addWidget(m_connectButton);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(names);
    layout->addWidget(networksBox, 1);
    layout->addWidget(m_problems);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { editNetwork(std::nullopt); });
    connect(m_editButton, &QPushButton::clicked, this, [this] { editNetwork(m_list.find(chosenName())); });
    connect(m_removeButton, &QPushButton::clicked, this, &NetworkListDialog::removeNetwork);
    connect(m_connectButton, &QPushButton::clicked, this, &NetworkListDialog::connectNetwork);
    connect(m_networks, &QListWidget::itemDoubleClicked, this, &NetworkListDialog::connectNetwork);
    connect(m_networks, &QListWidget::currentRowChanged, this, &NetworkListDialog::updateButtons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_showAtStart, &QCheckBox::toggled, this, [this](bool show) {
        if (show == m_list.showAtStart())
            return;
        m_list.setShowAtStart(show);
        saveList();
    });
}

bool NetworkListDialog::shouldShowAtStart(const NetworkList &list)
{
    return !list.connectedOnce() || list.showAtStart();
}

QString NetworkListDialog::settingsPath() const
{
    return QDir(m_programDirectory).filePath(SettingsFileName());
}

QStringList NetworkListDialog::reload()
{
    const IniFile settings(settingsPath());
    m_savedNames.clear();
    const QList<QLineEdit *> fields = {m_nick, m_altNick, m_userName, m_realName};
    for (int i = 0; i < fields.size(); ++i) {
        fields.at(i)->setText(settings.read(ClientSection, NameKeys.at(i)));
        m_savedNames << fields.at(i)->text();
    }
    const QStringList problems = m_list.load(m_programDirectory);
    showProblems(problems);
    const QSignalBlocker blocker(m_showAtStart);
    m_showAtStart->setChecked(m_list.showAtStart());
    fillList(chosenName());
    return problems;
}

void NetworkListDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        reload();
    QDialog::showEvent(event);
}

void NetworkListDialog::showProblems(const QStringList &lines)
{
    m_problems->setText(lines.join(QLatin1Char('\n')));
    m_problems->setVisible(!lines.isEmpty());
}

QString NetworkListDialog::chosenName() const
{
    const QListWidgetItem *item = m_networks->currentItem();
    return item ? item->text() : QString();
}

void NetworkListDialog::fillList(const QString &chosen)
{
    const QSignalBlocker blocker(m_networks);
    m_networks->clear();
    for (const Network &network : m_list.networks()) {
        auto *item = new QListWidgetItem(network.name, m_networks);
        item->setToolTip(ServersText(network));
    }
    int row = 0;
    for (int i = 0; i < m_networks->count(); ++i)
        if (m_networks->item(i)->text().compare(chosen, Qt::CaseInsensitive) == 0)
            row = i;
    m_networks->setCurrentRow(m_networks->count() > 0 ? row : -1);
    updateButtons();
}

void NetworkListDialog::updateButtons()
{
    const bool chosen = m_networks->currentItem() != nullptr;
    for (QPushButton *button : {m_editButton, m_removeButton, m_connectButton})
        button->setEnabled(chosen);
}

void NetworkListDialog::editNetwork(const std::optional<Network> &existing)
{
    if (m_edit)
        return;
    const QString oldName = existing ? existing->name : QString();
    const auto store = [this, oldName](const Network &network) {
        const NetworkList before = m_list;
        QString error;
        if (!(oldName.isNull() ? m_list.add(network, &error) : m_list.update(oldName, network, &error)))
            return error;
        if (!saveList()) {
            m_list = before;
            return QStringLiteral("The network list could not be written to %1.")
                .arg(QDir::toNativeSeparators(QDir(m_programDirectory).filePath(NetworkList::fileName())));
        }
        fillList(network.name.trimmed());
        return QString();
    };
    m_edit = new NetworkEditDialog(existing.value_or(Network()), store, this);
    m_edit->setAttribute(Qt::WA_DeleteOnClose);
    m_edit->open();
}

void NetworkListDialog::removeNetwork()
{
    const QString name = chosenName();
    if (name.isEmpty()
        || QMessageBox::question(this, windowTitle(), QStringLiteral("Remove the network %1 from the list?").arg(name))
               != QMessageBox::Yes)
        return;
    const NetworkList before = m_list;
    m_list.remove(name);
    if (!saveList()) {
        m_list = before;
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The network list could not be written, so %1 stays.").arg(name));
    }
    fillList(QString());
}

bool NetworkListDialog::saveList()
{
    QStringList messages;
    const bool saved = m_list.save(m_programDirectory, &messages);
    showProblems(messages);
    if (saved)
        Q_EMIT networksChanged();
    return saved;
}

void NetworkListDialog::saveNames()
{
    const QStringList names = {m_nick->text().trimmed(), m_altNick->text().trimmed(), m_userName->text().trimmed(),
                               m_realName->text().trimmed()};
    if (names == m_savedNames)
        return;
    QList<IniChange> changes;
    for (int i = 0; i < names.size(); ++i)
        changes.append({ClientSection, NameKeys.at(i), names.at(i)});
    if (IniFile(settingsPath()).apply(changes))
        m_savedNames = names;
    else
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The names could not be written to %1.").arg(QDir::toNativeSeparators(settingsPath())));
}

void NetworkListDialog::connectNetwork()
{
    const QString name = chosenName();
    if (name.isEmpty())
        return;
    saveNames();   // the connection takes the names from the file
    Q_EMIT connectRequested(name);
    accept();
}

void NetworkListDialog::done(int result)
{
    saveNames();
    QDialog::done(result);
}
