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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QVBoxLayout *ButtonColumn(std::initializer_list<std::pair<const char *, const char *>> buttons)
{
    auto *column = new QVBoxLayout;
    for (const auto &[name, caption] : buttons)
        column->addWidget(MakeButton(QString::fromLatin1(name), QString::fromLatin1(caption)));
    column->addStretch();
    return column;
}

} // namespace

BotSetupDialog::BotSetupDialog(const QString &settingsFile, QWidget *parent)
    : QWidget(parent), m_handle(NextWindowHandle())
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
        {buildChannelProfilesPage(), "Channel Profiles", "channelprofiles"},
        {buildBansPage(), "Bans", "bans"},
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

    auto *side = ButtonColumn({{"Command1", "Start Bot"}, {"Command2", "Kill"}, {"Command3", "Alert"}});
    side->insertLayout(side->count() - 1, form);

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

QWidget *BotSetupDialog::buildChannelProfilesPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("chanprof_fr"));
    auto *profiles = new QTreeWidget;
    profiles->setObjectName(QStringLiteral("ListView2"));
    profiles->setHeaderLabels({QStringLiteral("Channel"), QStringLiteral("Mode")});
    profiles->setRootIsDecorated(false);
    auto *layout = new QHBoxLayout(frame);
    layout->addWidget(profiles, 1);
    layout->addLayout(ButtonColumn({{"Command8", "Add"}, {"Command9", "Remove"}, {"Command10", "Edit"}}));
    return frame;
}

QWidget *BotSetupDialog::buildBansPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("bans_fr"));
    auto *bans = new QListWidget;
    bans->setObjectName(QStringLiteral("List1"));
    auto *layout = new QHBoxLayout(frame);
    layout->addWidget(bans, 1);
    layout->addLayout(ButtonColumn({{"Command11", "Add"}, {"Command12", "Remove"}, {"Command13", "Edit"}}));
    return frame;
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
