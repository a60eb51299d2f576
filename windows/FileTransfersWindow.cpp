#include "windows/FileTransfersWindow.h"

#include "windows/AreaLayout.h"

#include "core/TransferList.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

std::function<bool(const QString &)> &Opener()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}

// The progress column as a bar with its percentage.
class ProgressDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(1, 1, -1, -1);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = index.data(TransferList::PercentRole).toInt();
        bar.text = index.data().toString();
        bar.textVisible = true;
        bar.state = option.state | QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    }
};

} // namespace

FileTransfersWindow::FileTransfersWindow(TransferList *list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_table(new QTableView(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_resume(new QPushButton(QStringLiteral("Resume"), this))
    , m_open(new QPushButton(QStringLiteral("Open"), this))
    , m_openFolder(new QPushButton(QStringLiteral("Open folder"), this))
    , m_clear(new QPushButton(QStringLiteral("Clear finished"), this))
    , m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("FileTransfers"));
    setWindowTitle(QStringLiteral("File Transfers"));
    m_table->setObjectName(QStringLiteral("transfers"));
    m_table->setModel(list);
    m_table->setItemDelegateForColumn(TransferList::ProgressColumn, new ProgressDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // The short columns take what they show; the state, which holds a failure's reason, the rest.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TransferList::FileColumn, QHeaderView::Interactive);
    header->resizeSection(TransferList::FileColumn, 160);
    header->setSectionResizeMode(TransferList::ProgressColumn, QHeaderView::Fixed);
    header->resizeSection(TransferList::ProgressColumn, 90);
    header->setStretchLastSection(true);
    m_table->setWordWrap(false);

    auto *buttons = new QHBoxLayout;
    for (auto [button, name] : {std::pair{m_cancel, "Cancel"}, {m_resume, "Resume"}, {m_open, "Open"},
                                {m_openFolder, "OpenFolder"}, {m_clear, "ClearFinished"}}) {
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
    }
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    buttons->addWidget(m_note, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, list, [this] { m_list->cancel(selectedRow()); });
    connect(m_resume, &QPushButton::clicked, list, [this] { m_list->resume(selectedRow()); });
    connect(m_open, &QPushButton::clicked, list, [this] { open(m_list->fileToOpen(selectedRow())); });
    connect(m_openFolder, &QPushButton::clicked, list, [this] { open(m_list->folderToOpen(selectedRow())); });
    connect(m_clear, &QPushButton::clicked, list, &TransferList::clearFinished);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileTransfersWindow::updateButtons);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, m_note, &QLabel::clear);
    // A row's state changes the actions it offers.
    connect(m_list, &QAbstractItemModel::dataChanged, this, &FileTransfersWindow::updateButtons);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &FileTransfersWindow::updateButtons);
    updateButtons();
    resize(720, 260);
}

FileTransfersWindow *FileTransfersWindow::showIn(QMdiArea *area, ClientManager &client)
{
    FileTransfersWindow *window = nullptr;
    for (QMdiSubWindow *subWindow : area->subWindowList()) {
        if ((window = qobject_cast<FileTransfersWindow *>(subWindow->widget())))
            break;
    }
    if (!window) {
        window = new FileTransfersWindow(TransfersOf(client));
        QMdiSubWindow *subWindow = area->addSubWindow(window);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        subWindow->resize(window->size());
    }
    auto *subWindow = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    AreaLayout::of(area)->show(subWindow);
    area->setActiveSubWindow(subWindow);
    return window;
}

QPushButton *FileTransfersWindow::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QString FileTransfersWindow::note() const
{
    return m_note->text();
}

void FileTransfersWindow::setOpenerForTests(std::function<bool(const QString &)> open)
{
    Opener() = std::move(open);
}

int FileTransfersWindow::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void FileTransfersWindow::updateButtons()
{
    if (!m_list)
        return;
    const int row = selectedRow();
    m_cancel->setEnabled(m_list->canCancel(row));
    m_resume->setEnabled(m_list->canResume(row));
    m_open->setEnabled(m_list->canOpen(row));
    m_openFolder->setEnabled(!m_list->folderToOpen(row).isEmpty());
}

void FileTransfersWindow::open(const QString &path)
{
    if (path.isEmpty())
        return;
    // A desktop without a program for the file or for folders says nothing itself.
    const bool opened = Opener() ? Opener()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    m_note->setText(opened ? QString() : QStringLiteral("Cannot open %1: no program is set up to open it.").arg(path));
}
