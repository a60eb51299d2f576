#include "dialogs/BotUserManager.h"

#include "protocol/BotAccounts.h"
#include "dialogs/DialogParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

BotUserManager::BotUserManager(const QString &settingsFile, QWidget *parent)
    : QFrame(parent), m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("userman_fr"));
    auto *form = new QFormLayout;
    m_name = AddTextField(form, QStringLiteral("Text3"), QStringLiteral("Name"));
    m_password = AddTextField(form, QStringLiteral("Text4"), QStringLiteral("Pass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_level = new QComboBox;
    m_level->setObjectName(QStringLiteral("Combo1"));
    for (int level = 0; level <= HighestLevel; ++level)
        m_level->addItem(QString::number(level), level);
    m_level->setCurrentIndex(1);
    m_level->setToolTip(QStringLiteral("Scripts read it as the user's Level"));
    auto *levelLabel = new QLabel(QStringLiteral("Access Level"));
    levelLabel->setBuddy(m_level);
    form->addRow(levelLabel, m_level);

    auto *add = MakeButton(QStringLiteral("Command5"), QStringLiteral("Add"));
    auto *remove = MakeButton(QStringLiteral("Command6"), QStringLiteral("Remove"));
    auto *apply = MakeButton(QStringLiteral("Command7"), QStringLiteral("Apply Change"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(apply);

    auto *editor = new QVBoxLayout;
    editor->addLayout(form);
    editor->addLayout(buttons);
    editor->addStretch();

    m_accounts = new QListWidget;
    m_accounts->setObjectName(QStringLiteral("UList"));
    m_accounts->setSortingEnabled(true);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("Label_status"));
    m_status->setWordWrap(true);

    auto *columns = new QHBoxLayout;
    columns->addLayout(editor, 1);
    columns->addWidget(m_accounts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_status);

    connect(m_accounts, &QListWidget::currentItemChanged, this, &BotUserManager::showAccount);
    connect(add, &QPushButton::clicked, this, &BotUserManager::addAccount);
    connect(remove, &QPushButton::clicked, this, &BotUserManager::removeAccount);
    connect(apply, &QPushButton::clicked, this, &BotUserManager::applyChange);
    refresh();
}

void BotUserManager::showEvent(QShowEvent *event)
{
    // The file may have been edited meanwhile; keep the selection where it still exists.
    const QListWidgetItem *current = m_accounts->currentItem();
    refresh(current ? current->text() : QString());
    QFrame::showEvent(event);
}

void BotUserManager::refresh(const QString &select)
{
    const QSignalBlocker quiet(m_accounts);
    m_accounts->clear();
    m_accounts->addItems(BotAccounts(m_settingsFile).list());
    const QList<QListWidgetItem *> matches = m_accounts->findItems(select, Qt::MatchFixedString);
    m_accounts->setCurrentItem(select.isEmpty() || matches.isEmpty() ? nullptr : matches.first());
}

void BotUserManager::showAccount()
{
    const QListWidgetItem *current = m_accounts->currentItem();
    if (!current)
        return;
    m_name->setText(current->text());
    m_password->clear();
    const int level = BotAccounts(m_settingsFile).level(current->text());
    const int index = m_level->findData(level);
    if (index >= 0)
        m_level->setCurrentIndex(index);
}

int BotUserManager::chosenLevel() const
{
    return m_level->currentData().toInt();
}

void BotUserManager::report(const QString &text)
{
    m_status->setText(text);
}

void BotUserManager::addAccount()
{
    const QString name = m_name->text().trimmed();
    const QString password = m_password->text();
    m_password->clear();
    BotAccounts accounts(m_settingsFile);
    if (!BotAccounts::isValidName(name))
        return report(QStringLiteral("A name is 1 to 32 letters, digits, \"_\", \"-\" or \".\"."));
    if (accounts.contains(name))
        return report(QStringLiteral("There is already an account \"%1\": use Apply Change.").arg(name));
    if (password.isEmpty())
        return report(QStringLiteral("Give the account a password."));
    if (!accounts.setAccount(name, password, chosenLevel()))
        return report(QStringLiteral("The account could not be saved."));
    refresh(name);
    report(QStringLiteral("Account \"%1\" added with access level %2.").arg(name).arg(chosenLevel()));
}

void BotUserManager::removeAccount()
{
    const QListWidgetItem *current = m_accounts->currentItem();
    if (!current)
        return report(QStringLiteral("Select the account to remove."));
    const QString name = current->text();
    if (!BotAccounts(m_settingsFile).remove(name))
        return report(QStringLiteral("The account could not be removed."));
    refresh();
    m_name->clear();
    m_password->clear();
    report(QStringLiteral("Account \"%1\" removed.").arg(name));
}

void BotUserManager::applyChange()
{
    const QString name = m_name->text().trimmed();
    const QString password = m_password->text();
    m_password->clear();
    BotAccounts accounts(m_settingsFile);
    if (!accounts.contains(name))
        return report(QStringLiteral("There is no account \"%1\": use Add.").arg(name));
    const bool saved = password.isEmpty() ? accounts.setLevel(name, chosenLevel())
                                          : accounts.setAccount(name, password, chosenLevel());
    if (!saved)
        return report(QStringLiteral("The change could not be saved."));
    refresh(name);
    report(password.isEmpty()
               ? QStringLiteral("Account \"%1\" now has access level %2.").arg(name).arg(chosenLevel())
               : QStringLiteral("Account \"%1\" has a new password and access level %2.").arg(name).arg(chosenLevel()));
}
