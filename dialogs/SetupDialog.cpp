#include "dialogs/SetupDialog.h"

#include "core/ProgramDir.h"
#include "core/ServerList.h"
#include "core/Settings.h"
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
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Which client property fills which text box, in the order the fields are filled:
// "General", "IDENTD", "Colors", "DCC", "Replies", "Misc".
struct TextSource
{
    int text;
    const char *property;
};
constexpr TextSource TextSources[] = {
    {1, "Username"},    {2, "RealName"},      {3, "Email"},        {18, "NickName"},
    {19, "AltNickName"}, {4, "IdentdName"},   {5, "IdentdSystem"}, {6, "CLR_MODE"},
    {7, "CLR_KICK"},    {8, "CLR_CTCP"},      {9, "CLR_JOIN"},     {10, "CLR_PART"},
    {11, "CLR_ACTION"}, {12, "CLR_NICK"},     {13, "CLR_NICKBACK"}, {14, "CLR_TEXTBACK"},
    {15, "CLR_MESSAGE"}, {16, "CLR_HIGHLIGHT"}, {17, "CLR_NOTICE"}, {21, "DCC_ChunkSize"},
    {22, "DCC_TimeOut"}, {23, "UserInfo"},    {24, "Finger"},      {25, "PingReply"},
    {20, "QuitMsg"},    {26, "Retries"},      {27, "HighLight"},
};

const char *const ColorLabels[] = {
    "ModeColor",     "KickColor",    "CTCPColor",     "JoinColor",    "PartColor",
    "ActionColor",   "NickForeColor", "NickBackColor", "TextBackColor", "MessageColor",
    "HighLightColor", "NoticeColor",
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

SetupDialog::SetupDialog(const QObject *client, const QString &programDirectory, QWidget *parent)
    : QWidget(parent), m_client(client), m_programDirectory(programDirectory)
{
    setObjectName(QStringLiteral("Servers"));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("Tab1"));
    m_tabs->addTab(buildGeneralPage(), QStringLiteral("General"));
    m_tabs->addTab(buildIdentPage(), QStringLiteral("IDENTD"));
    m_tabs->addTab(buildDccPage(), QStringLiteral("DCC"));
    m_tabs->addTab(buildColorsPage(), QStringLiteral("Colors"));
    m_tabs->addTab(buildFontsPage(), QStringLiteral("Fonts"));
    m_tabs->addTab(buildRepliesPage(), QStringLiteral("Replies"));
    m_tabs->addTab(buildMiscPage(), QStringLiteral("Misc"));
    for (auto [page, caption] : {std::pair<SetupPage *, const char *>{new DisplayLogPage, "Display"},
                                 {new AlertsPage, "Alerts"}, {new DccConnectionsPage, "DCC Connections"}}) {
        m_pages.append(page);
        m_tabs->addTab(page, QString::fromLatin1(caption));
    }

    auto *apply = MakeButton(QStringLiteral("Command1"), QStringLiteral("Apply"));
    auto *cancel = MakeButton(QStringLiteral("Command2"), QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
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
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
}

QLineEdit *SetupDialog::addText(QFormLayout *form, int number, const QString &label)
{
    QLineEdit *field = AddTextField(form, QStringLiteral("Text%1").arg(number), label);
    m_texts[number - 1] = field;
    return field;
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
    auto *serverLabel = new QLabel(QStringLiteral("Server"));
    serverLabel->setBuddy(m_serverBox);
    form->addRow(serverLabel, serverRow);
    m_serverFields = new ServerFields;
    form->addRow(m_serverFields);
    connect(m_serverBox, &QComboBox::currentTextChanged, this, &SetupDialog::showServerFields);

    addText(form, 1, QStringLiteral("Username"));
    addText(form, 2, QStringLiteral("Real Name"));
    addText(form, 3, QStringLiteral("Email"));
    addText(form, 18, QStringLiteral("NickName"));
    addText(form, 19, QStringLiteral("Alt NickName"));
    auto *invisible = MakeCheckBox(QStringLiteral("Check2"), QStringLiteral("Invisible"));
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
    addText(form, 4, QStringLiteral("Name"));
    addText(form, 5, QStringLiteral("System"));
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
    auto *folderLabel = new QLabel(QStringLiteral("Receive Directory"));
    folderLabel->setBuddy(m_receiveFolder);
    form->addRow(folderLabel, folderRow);

    m_autoGet = MakeCheckBox(QStringLiteral("Check1"), QStringLiteral("Auto-Get"));
    form->addRow(m_autoGet);
    addText(form, 21, QStringLiteral("Packet Size"));
    addText(form, 22, QStringLiteral("Time Out"));

    connect(browse, &QPushButton::clicked, this, &SetupDialog::chooseReceiveFolder);
    return frame;
}

QWidget *SetupDialog::buildColorsPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("color_fr"));
    auto *form = new QFormLayout;
    for (int i = 0; i < 12; ++i)
        addText(form, 6 + i, QString::fromLatin1(ColorLabels[i]));

    auto *legend = new QGroupBox(QStringLiteral("COLOR CODES"));
    auto *grid = new QGridLayout(legend);
    for (int index = 0; index < int(PaletteRgb.size()); ++index) {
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
    addText(form, 23, QStringLiteral("USERINFO"));
    addText(form, 24, QStringLiteral("FINGER"));
    addText(form, 25, QStringLiteral("PING"));
    addText(form, 20, QStringLiteral("QUIT"));
    return frame;
}

QWidget *SetupDialog::buildMiscPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("misc_fr"));
    auto *form = new QFormLayout(frame);
    addText(form, 26, QStringLiteral("Connection Retries"));
    addText(form, 27, QStringLiteral("Highlight Text"));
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
        m_tabs->setCurrentIndex(0);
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
    m_serverFields->showServer(QDir(m_programDirectory).filePath(SettingsFileName()), serverListPath(),
                               m_serverBox->currentText());
}

void SetupDialog::fillSetupFields()
{
    const auto setting = [this](const char *property) {
        return m_client ? m_client->property(property) : QVariant();
    };
    for (const TextSource &source : TextSources)
        m_texts[source.text - 1]->setText(setting(source.property).toString());
    m_autoGet->setChecked(setting("DCC_AutoGet").toBool());
    m_receiveFolder->setText(setting("DCC_SaveDir").toString());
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

SetupFields SetupDialog::setupFields() const
{
    SetupFields fields;
    for (int i = 0; i < int(m_texts.size()); ++i)
        fields.texts.insert(m_texts[i]->objectName(), m_texts[i]->text());
    fields.serverBoxText = m_serverBox->currentText();
    fields.autoGet = m_autoGet->isChecked();
    return fields;
}

QList<NumberField> SetupDialog::numberFields() const
{
    constexpr int Int16Max = 32767;
    QList<NumberField> fields{{m_texts[26 - 1], QStringLiteral("Connection Retries"), 0, Int16Max},
                              {m_texts[21 - 1], QStringLiteral("Packet Size"), 1, Int16Max},
                              {m_texts[22 - 1], QStringLiteral("Time Out"), 1, Int16Max}};
    for (int i = 0; i < 12; ++i)
        fields.append({m_texts[6 + i - 1], QString::fromLatin1(ColorLabels[i]), 0, int(PaletteRgb.size()) - 1});
    return fields;
}

bool SetupDialog::applySettings()
{
    if (!CheckNumberFields(this, numberFields()) || !m_serverFields->check(this))
        return false;
    const QString path = QDir(m_programDirectory).filePath(SettingsFileName());
    IniFile ini(path);
    QList<IniChange> more{
        {QStringLiteral("FONT"), QStringLiteral("FONTNAME"), m_fontName},
        {QStringLiteral("FONT"), QStringLiteral("FONTSIZE"), QString::number(m_fontSize)},
        {QStringLiteral("FONT"), QStringLiteral("FONTBOLD"), YesNoText(m_fontBold)},
        {QStringLiteral("DCC"), QStringLiteral("DCCSAVEDIR"), m_receiveFolder->text()},
    };
    for (const SetupPage *page : std::as_const(m_pages))
        more += page->changes();
    more += m_serverFields->changes();
    if (ApplySettings(ini, setupFields(), more))
        return true;
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("The settings could not be written to %1.\nYour changes are still in the dialog.")
                             .arg(QDir::toNativeSeparators(path)));
    return false;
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
