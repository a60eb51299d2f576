#include "dialogs/SetupDialog.h"

#include "core/ProgramDir.h"
#include "core/ServerList.h"
#include "core/Settings.h"
#include "core/SettingsNotifier.h"
#include "dialogs/AddServerDialog.h"
#include "dialogs/DialogParts.h"
#include "dialogs/AlertsPage.h"
#include "dialogs/DccConnectionsPage.h"
#include "dialogs/DisplayLogPage.h"
#include "dialogs/ServerFields.h"
#include "dialogs/ServerListFile.h"
#include "text/IniFile.h"
#include "text/Palette.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The colour settings in the order of their fields Text6 .. Text17.
const char *const ColourProperties[] = {
    "CLR_MODE", "CLR_KICK", "CLR_CTCP", "CLR_JOIN", "CLR_PART", "CLR_ACTION",
    "CLR_NICK", "CLR_NICKBACK", "CLR_TEXTBACK", "CLR_MESSAGE", "CLR_HIGHLIGHT", "CLR_NOTICE",
};

constexpr int FirstLegendText = 28;   // Text28 .. Text43 show palette colours 0 .. 15

// The folder itself when it exists, else its nearest existing parent, else the home folder:
// a missing start folder would only be offered back as a name to type.
QString NearestExistingFolder(QString path)
{
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

} // namespace

SetupDialog::SetupDialog(QObject *client, const QString &programDirectory, QWidget *parent)
    : QWidget(parent), m_client(client), m_programDirectory(programDirectory)
{
    setObjectName(QStringLiteral("Servers"));

    // A list at the left, as the desktop's own preference dialogs have: every page fits.
    m_pageList = new QListWidget;
    m_pageList->setObjectName(QStringLiteral("pageList"));
    m_pageStack = new QStackedWidget;
    m_pageStack->setObjectName(QStringLiteral("Tab1"));
    addPage(buildGeneralPage(), QStringLiteral("General"));
    addPage(buildIdentPage(), QStringLiteral("IDENTD"));
    addPage(buildDccPage(), QStringLiteral("DCC"));
    addPage(buildColorsPage(), QStringLiteral("Colors"));
    addPage(buildFontsPage(), QStringLiteral("Fonts"));
    addPage(buildRepliesPage(), QStringLiteral("Replies"));
    addPage(buildMiscPage(), QStringLiteral("Misc"));
    for (auto [page, caption] : {std::pair<SetupPage *, const char *>{new DisplayLogPage, "Display"},
                                 {new AlertsPage, "Alerts"}, {new DccConnectionsPage, "DCC Connections"}}) {
        m_pages.append(page);
        addPage(page, QString::fromLatin1(caption));
    }
    m_pageList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pageList->setFixedWidth(m_pageList->sizeHintForColumn(0) + 2 * m_pageList->frameWidth() + 16);
    connect(m_pageList, &QListWidget::currentRowChanged, m_pageStack, &QStackedWidget::setCurrentIndex);
    // A refused field brings its page to the front; the list follows.
    connect(m_pageStack, &QStackedWidget::currentChanged, m_pageList, [this](int row) { m_pageList->setCurrentRow(row); });

    auto *apply = MakeButton(QStringLiteral("Command1"), QStringLiteral("Apply"));
    auto *cancel = MakeButton(QStringLiteral("Command2"), QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    auto *pages = new QHBoxLayout;
    pages->addWidget(m_pageList);
    pages->addWidget(m_pageStack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pages);
    layout->addLayout(buttons);
    MakeFixedDialogWindow(this, QStringLiteral("Setup"));

    m_addHost = new AddServerDialog(serverListPath(), this);
    connect(m_addHost, &AddServerDialog::serverAdded, this, [this](const QString &host) {
        if (m_loaded)   // an unloaded dialog reads the new line from the file when next shown
            m_serverBox->addItem(host);
    });

    connect(apply, &QPushButton::clicked, this, [this] {
        if (applySettings())
            hide();
    });
    connect(cancel, &QPushButton::clicked, this, &SetupDialog::cancel);
}

void SetupDialog::addPage(QWidget *page, const QString &caption)
{
    m_pageStack->addWidget(page);
    m_pageList->addItem(caption);
}

QLineEdit *SetupDialog::addText(QFormLayout *form, const char *property, int number)
{
    return m_fields.addText(form, property, QStringLiteral("Text%1").arg(number));
}

QWidget *SetupDialog::buildGeneralPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("gen_fr"));
    auto *form = new QFormLayout(frame);

    m_serverBox = new QComboBox;
    m_serverBox->setObjectName(QStringLiteral("Combo1"));
    m_serverBox->setEditable(true);
    m_serverBox->setInsertPolicy(QComboBox::NoInsert);
    m_serverBox->setMinimumContentsLength(24);
    auto *addServer = MakeButton(QStringLiteral("Command3"), QStringLiteral("Add Server"));
    auto *removeServer = MakeButton(QStringLiteral("Command4"), QStringLiteral("Remove Server"));
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(m_serverBox, 1);
    serverRow->addWidget(addServer);
    serverRow->addWidget(removeServer);
    auto *serverLabel = new QLabel(FindSetting(u"ServerName")->label);
    serverLabel->setBuddy(m_serverBox);
    form->addRow(serverLabel, serverRow);
    m_serverFields = new ServerFields(form, this);
    connect(m_serverBox, &QComboBox::currentTextChanged, this, &SetupDialog::showServerFields);

    addText(form, "Username", 1);
    addText(form, "RealName", 2);
    addText(form, "Email", 3);
    addText(form, "NickName", 18);
    addText(form, "AltNickName", 19);
    auto *invisible = MakeCheckBox(QStringLiteral("Check2"), FindSetting(u"Invisible")->label);
    invisible->setEnabled(false);   // the INVISIBLE setting is only ever edited in the file
    form->addRow(invisible);

    connect(addServer, &QPushButton::clicked, this, &SetupDialog::addServer);
    connect(removeServer, &QPushButton::clicked, this, &SetupDialog::removeServer);
    return frame;
}

QWidget *SetupDialog::buildIdentPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("ident_fr"));
    auto *form = new QFormLayout(frame);
    addText(form, "IdentdName", 4);
    addText(form, "IdentdSystem", 5);
    return frame;
}

QWidget *SetupDialog::buildDccPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("dcc_fr"));
    auto *form = new QFormLayout(frame);

    m_receiveFolder = new QLineEdit;
    m_receiveFolder->setObjectName(QStringLiteral("Dir1"));
    m_receiveFolder->setReadOnly(true);
    m_receiveFolder->setPlaceholderText(QStringLiteral("(your download folder)"));
    auto *browse = MakeButton(QStringLiteral("Command5"), QStringLiteral("Browse..."));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_receiveFolder, 1);
    folderRow->addWidget(browse);
    auto *folderLabel = new QLabel(FindSetting(u"DCC_SaveDir")->label);
    folderLabel->setBuddy(m_receiveFolder);
    form->addRow(folderLabel, folderRow);
    m_fields.bindText(m_receiveFolder, "DCC_SaveDir");

    m_fields.addCheck(form, "DCC_AutoGet", QStringLiteral("Check1"));
    addText(form, "DCC_ChunkSize", 21);
    addText(form, "DCC_TimeOut", 22);

    connect(browse, &QPushButton::clicked, this, &SetupDialog::chooseReceiveFolder);
    return frame;
}

QWidget *SetupDialog::buildColorsPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("color_fr"));
    auto *form = new QFormLayout;
    for (int i = 0; i < 12; ++i)
        addText(form, ColourProperties[i], 6 + i);

    auto *legend = new QGroupBox(QStringLiteral("COLOR CODES"));
    auto *grid = new QGridLayout(legend);
    for (int index = 0; index < PaletteSize; ++index) {
        auto *swatch = new QLineEdit;
        swatch->setObjectName(QStringLiteral("Text%1").arg(FirstLegendText + index));
        swatch->setReadOnly(true);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setFixedWidth(32);
        QPalette colours = swatch->palette();   // the palette is fixed: the legend never changes
        colours.setColor(QPalette::Base, PaletteColour(index));
        swatch->setPalette(colours);
        auto *label = new QLabel(QString::number(index));
        label->setBuddy(swatch);
        const int column = index < 10 ? 0 : 2;   // 0..9 in one column, 10..15 in a second
        const int row = index < 10 ? index : index - 10;
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(swatch, row, column + 1);
    }

    auto *layout = new QHBoxLayout(frame);
    layout->addLayout(form);
    layout->addWidget(legend, 0, Qt::AlignTop);
    return frame;
}

QWidget *SetupDialog::buildFontsPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("font_fr"));
    auto *layout = new QVBoxLayout(frame);
    m_fontSample = new QLabel;
    m_fontSample->setObjectName(QStringLiteral("Label_font"));
    m_fontSample->setFrameShape(QFrame::StyledPanel);
    m_fontSample->setMinimumHeight(48);
    auto *choose = MakeButton(QStringLiteral("Command6"), QStringLiteral("Choose Font..."));
    layout->addWidget(new QLabel(QStringLiteral("Font of the text in every window:")));
    layout->addWidget(m_fontSample);
    layout->addWidget(choose, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(choose, &QPushButton::clicked, this, &SetupDialog::chooseFont);
    return frame;
}

QWidget *SetupDialog::buildRepliesPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("reply_fr"));
    auto *form = new QFormLayout(frame);
    addText(form, "UserInfo", 23);
    addText(form, "Finger", 24);
    addText(form, "PingReply", 25);
    addText(form, "QuitMsg", 20);
    return frame;
}

QWidget *SetupDialog::buildMiscPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("misc_fr"));
    auto *form = new QFormLayout(frame);
    addText(form, "Retries", 26);
    addText(form, "HighLight", 27);
    m_fields.addCount(form, "InputHistoryLines", QStringLiteral("InputHistoryLines"));
    QSpinBox *history = m_fields.addCount(form, "HistoryLines", QStringLiteral("HistoryLines"));
    history->setSpecialValueText(QStringLiteral("None"));
    history->setToolTip(QStringLiteral("Fetched where the server keeps history"));
    m_fields.addCheck(form, "TypingNotices", QStringLiteral("TypingNoticesCheck"));
    return frame;
}

QString SetupDialog::serverListPath() const
{
    return QDir(m_programDirectory).filePath(ServerListFileName());
}

void SetupDialog::showEvent(QShowEvent *event)
{
    if (!m_loaded) {
        fillSetupFields();
        m_pageStack->setCurrentIndex(0);
        m_loaded = true;
    }
    QWidget::showEvent(event);
}

void SetupDialog::closeEvent(QCloseEvent *event)
{
    m_loaded = false;   // the close box unloads: the next showing starts afresh
    QWidget::closeEvent(event);
}

void SetupDialog::showServerFields()
{
    const QString host = m_serverBox->currentText().trimmed();
    // The server in use shows the port it is connected on.
    std::optional<int> connectedPort;
    if (m_client && m_client->property("Connected").toBool()
        && host.compare(m_client->property("ServerName").toString(), Qt::CaseInsensitive) == 0)
        connectedPort = m_client->property("ServerPort").toInt();
    m_serverFields->showServer(QDir(m_programDirectory).filePath(SettingsFileName()), serverListPath(), host,
                               connectedPort);
}

void SetupDialog::fillSetupFields()
{
    m_fields.fill(m_client);
    const auto setting = [this](const char *property) {
        return m_client ? m_client->property(property) : QVariant();
    };
    showFont(setting("FontName").toString(), setting("FontSize").toInt(), setting("FontBold").toBool());
    for (SetupPage *page : std::as_const(m_pages))
        page->fill(m_client);

    fillServerBox();
    showServerFields();
}

void SetupDialog::fillServerBox()
{
    m_serverBox->clear();
    m_serverBox->addItems(ReadServerList(serverListPath()));
    // The box shows the second server of the list. Where that gives no server (fewer than two
    // entries, or an empty line), it shows the server in use instead, so that Apply does not
    // write an empty server name over it.
    m_serverBox->setCurrentIndex(m_serverBox->count() >= 2 ? 1 : -1);
    if (m_serverBox->currentText().isEmpty())
        m_serverBox->setEditText(m_client ? m_client->property("ServerName").toString() : QString());
}

void SetupDialog::showFont(const QString &name, int size, bool bold)
{
    m_fontName = name;
    m_fontSize = size;
    m_fontBold = bold;
    QFont sample = font();
    if (!name.isEmpty())
        sample.setFamily(name);
    if (size > 0)
        sample.setPointSize(size);
    sample.setBold(bold);
    m_fontSample->setFont(sample);
    m_fontSample->setText(QStringLiteral("%1, %2 pt%3")
                              .arg(name.isEmpty() ? QStringLiteral("(default)") : name)
                              .arg(size)
                              .arg(bold ? QStringLiteral(", bold") : QString()));
}

void SetupDialog::chooseFont()
{
    QFont current = m_fontSample->font();
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, current, this, QStringLiteral("Font"));
    if (chosen)   // a font sized in pixels has no point size: keep the size set before
        showFont(font.family(), font.pointSize() > 0 ? font.pointSize() : m_fontSize, font.bold());
}

void SetupDialog::chooseReceiveFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Receive Directory"),
                                                             NearestExistingFolder(m_receiveFolder->text()));
    if (!folder.isEmpty())
        m_receiveFolder->setText(QDir::toNativeSeparators(folder));
}

bool SetupDialog::applySettings()
{
    QList<SettingValue> values;
    if (!m_fields.collect(this, values))
        return false;
    for (const SetupPage *page : std::as_const(m_pages))
        if (!page->collect(this, values))
            return false;
    if (!m_serverFields->check(this))
        return false;
    values += {{QStringLiteral("ServerName"), m_serverBox->currentText()},
               {QStringLiteral("FontName"), m_fontName},
               {QStringLiteral("FontSize"), m_fontSize},
               {QStringLiteral("FontBold"), m_fontBold}};
    const QString path = QDir(m_programDirectory).filePath(SettingsFileName());
    IniFile ini(path);
    if (!WriteSettings(ini, values, m_serverFields->changes())) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The settings could not be written to %1.\nYour changes are still in the dialog.")
                                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (m_client)
        SettingsNotifier::instance()->apply(m_client, values);
    return true;
}

void SetupDialog::cancel()
{
    fillSetupFields();   // nothing typed before Cancel is applied later
    hide();
}

void SetupDialog::addServer()
{
    m_addHost->show();
    m_addHost->raise();
    m_addHost->activateWindow();
    fillSetupFields();   // starts again from the client's values and the file as it is now
}

void SetupDialog::removeServer()
{
    int position = m_serverBox->currentIndex();
    if (position < 0 || m_serverBox->itemText(position) != m_serverBox->currentText())
        position = m_serverBox->findText(m_serverBox->currentText(), Qt::MatchExactly);
    if (position < 0)
        return;   // the typed text is not a listed server
    const QString path = serverListPath();
    if (!RemoveServerLine(path, position, m_serverBox->itemText(position))) {
        QMessageBox::warning(this, QStringLiteral("Tarvex II"),
                             QStringLiteral("The server could not be removed from %1.")
                                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_serverBox->removeItem(position);
}
