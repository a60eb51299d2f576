#include "dialogs/BotSetupDialog.h"

#include "core/Views.h"
#include "protocol/BotEngine.h"
#include "dialogs/BotUserList.h"
#include "dialogs/BotUserManager.h"
#include "dialogs/DialogParts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>


BotSetupDialog::BotSetupDialog(const QString &settingsFile, QWidget *parent, quint32 handle)
    : QWidget(parent), m_handle(handle)
{
    setObjectName(QStringLiteral("BotSetup"));
    setProperty("hWnd", m_handle);

    m_accounts = new BotUserManager(settingsFile);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("Tab1"));
    const struct { QWidget *page; const char *caption; const char *key; } pages[] = {
        {buildStatusPage(), "Status", "status"},
        {m_accounts, "User Manager", "usermanager"},
        {buildVocabPage(), "Vocab Manager", "vocabmanager"},
    };
    for (const auto &page : pages) {
        const int index = m_tabs->addTab(page.page, QString::fromLatin1(page.caption));
        m_tabs->tabBar()->setTabData(index, QString::fromLatin1(page.key));
    }

    auto *ok = MakeButton(QStringLiteral("Command4"), QStringLiteral("OK"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    MakeFixedDialogWindow(this, QStringLiteral("Bot Setup"));

    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

BotUserListView *BotSetupDialog::userList()
{
    return m_users;
}

QWidget *BotSetupDialog::buildStatusPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("status_fr"));
    m_users = new BotUserList;

    auto *form = new QFormLayout;
    m_maxConnections = AddTextField(form, QStringLiteral("Text1"), QStringLiteral("Max Connections"),
                                    QStringLiteral("100"));
    m_port = AddTextField(form, QStringLiteral("Text2"), QStringLiteral("Port"), QStringLiteral("7788"));
    m_maxConnections->setValidator(new QIntValidator(1, 9999, m_maxConnections));
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    m_port->setToolTip(QStringLiteral("Port of the bot's chat connections (0: any free port)"));

    // The bot server answers logins whenever the client runs: there is nothing to start.
    m_kill = MakeButton(QStringLiteral("Command2"), QStringLiteral("Kill"));
    m_kill->setToolTip(QStringLiteral("Ends the session of the user chosen in the list"));
    m_alert = MakeButton(QStringLiteral("Command3"), QStringLiteral("Alert"));
    m_alert->setToolTip(QStringLiteral("Sends a line to every user logged in"));
    auto *side = new QVBoxLayout;
    side->addWidget(m_kill);
    side->addWidget(m_alert);
    side->addLayout(form);
    side->addStretch();
    connect(m_kill, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *chosen = m_users->currentItem())
            killUser(chosen->text(0));
    });
    connect(m_alert, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString line = QInputDialog::getText(this, QStringLiteral("Alert"),
                                                   QStringLiteral("Line to send to every bot user:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok && !line.trimmed().isEmpty())
            alertUsers(line);
    });
    connect(m_users, &QTreeWidget::currentItemChanged, this, &BotSetupDialog::enableUserButtons);
    connect(m_users->model(), &QAbstractItemModel::rowsInserted, this, &BotSetupDialog::enableUserButtons);
    connect(m_users->model(), &QAbstractItemModel::rowsRemoved, this, &BotSetupDialog::enableUserButtons);
    enableUserButtons();

    auto *layout = new QHBoxLayout(frame);
    layout->addWidget(m_users, 1);
    layout->addLayout(side);

    // A field left with text the server cannot use shows the server's value again.
    m_maxConnections->installEventFilter(this);
    m_port->installEventFilter(this);
    connect(m_maxConnections, &QLineEdit::editingFinished, this, [this] {
        applyServerNumber(m_maxConnections, "MaxConnections", 1, 9999);
    });
    connect(m_port, &QLineEdit::editingFinished, this, [this] {
        // The port in use that the field shows for "any free port" is not a choice of the user.
        if (m_bot && m_bot->property("Port").toInt() == 0 && m_port->text() == QString::number(m_bot->portInUse()))
            return;
        applyServerNumber(m_port, "Port", 0, 65535);
    });
    return frame;
}

QWidget *BotSetupDialog::buildVocabPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("vocabman_fr"));
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("Vocab Sources:")));
    layout->addWidget(MakeCheckBox(QStringLiteral("Check1"), QStringLiteral("TAD")));
    layout->addWidget(MakeCheckBox(QStringLiteral("Check2"), QStringLiteral("WebCrawler")));
    layout->addWidget(MakeCheckBox(QStringLiteral("Check3"), QStringLiteral("User Defined (vocab.txt)")));
    auto *form = new QFormLayout;
    AddTextField(form, QStringLiteral("Text5"), QStringLiteral("Delay (seconds)"), QStringLiteral("1200"));
    layout->addLayout(form);
    auto *relay = new QHBoxLayout;
    relay->addWidget(MakeCheckBox(QStringLiteral("Check4"), QStringLiteral("Relay to Channel")));
    auto *channel = new QLineEdit(QStringLiteral("#channel"));
    channel->setObjectName(QStringLiteral("Text6"));
    relay->addWidget(channel);
    layout->addLayout(relay);
    layout->addStretch();
    return frame;
}

BotUser *BotSetupDialog::loggedInUser(const QString &name) const
{
    if (!m_bot)
        return nullptr;
    for (BotUser *user : m_bot->users())
        if (user->user().compare(name, Qt::CaseInsensitive) == 0)
            return user;
    return nullptr;
}

void BotSetupDialog::killUser(const QString &name)
{
    if (BotUser *user = loggedInUser(name))
        user->Disconnect();   // onUserPart takes the row away
}

void BotSetupDialog::alertUsers(const QString &line)
{
    if (!m_bot)
        return;
    for (BotUser *user : m_bot->users())
        user->Send(line);
}

void BotSetupDialog::enableUserButtons()
{
    m_kill->setEnabled(m_bot && m_users->currentItem());
    m_alert->setEnabled(m_bot && m_users->topLevelItemCount() > 0);
}

void BotSetupDialog::setBotServer(BotEngine *bot)
{
    if (m_bot)
        disconnect(m_bot, nullptr, this, nullptr);
    m_bot = bot;
    if (m_bot) {
        connect(m_bot, &BotEngine::onPortInUseChanged, this, [this] {
            if (!m_port->hasFocus())   // never under the user's typing
                showServerNumbers();
        });
    }
    showServerNumbers();
    enableUserButtons();
}

void BotSetupDialog::showServerNumbers()
{
    if (!m_bot)
        return;
    m_maxConnections->setText(QString::number(m_bot->property("MaxConnections").toInt()));
    // Port 0 lets the server pick a free port for each login: the one it listens on now is shown.
    const int port = m_bot->property("Port").toInt();
    m_port->setText(QString::number(port == 0 && m_bot->portInUse() > 0 ? m_bot->portInUse() : port));
}

void BotSetupDialog::applyServerNumber(QLineEdit *field, const char *property, int minimum, int maximum)
{
    bool ok = false;
    const int value = field->text().toInt(&ok);
    if (m_bot && ok && value >= minimum && value <= maximum)
        m_bot->setProperty(property, value);
    showServerNumbers();   // what the field shows is what the bot server uses
}

bool BotSetupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == m_port || watched == m_maxConnections)
        && !static_cast<QLineEdit *>(watched)->hasAcceptableInput())
        showServerNumbers();
    return QWidget::eventFilter(watched, event);
}

void BotSetupDialog::closeEvent(QCloseEvent *event)
{
    // The close box only hides: the bot server keeps its notification window and its users.
    event->ignore();
    hide();
}
