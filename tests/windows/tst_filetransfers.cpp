// The File Transfers window over the client's real sends: the rows it lists and its buttons.

#include "ClientFixture.h"

#include "core/DccOffer.h"
#include "core/TransferList.h"
#include "core/WindowRegistry.h"
#include "protocol/DccEngine.h"
#include "protocol/SocketRouter.h"
#include "tests/support/DccRouting.h"
#include "windows/DccTransferWindow.h"
#include "windows/FileTransfersWindow.h"
#include "windows/WindowsCommon.h"

#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// Drives real sends from a connected client and reads the transfers window back through its table
// model and named buttons. In the first test nobody answers the offer, so the row stays waiting
// until it is cancelled and resumed; in the second a DccEngine in the same process takes the file,
// so the row reaches completion. The file picker and the opener are replaced through static hooks
// that both tests share, and cleanup() puts them back.
class TestFileTransfers : public QObject
{
    Q_OBJECT

    static QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
    {
        // resize() gives the file its exact length without writing any content. A failure to open
        // or resize comes back as an empty path.
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.resize(size) ? file.fileName() : QString();
    }

    static QString cell(FileTransfersWindow *window, int row, int column)
    {
        QAbstractItemModel *model = window->table()->model();
        return model->data(model->index(row, column)).toString();
    }

    static int sendLines(ClientFixture &fixture)
    {
        // The count covers every offer to bob so far, so a new one shows as one more. The literal
        // is split after \x01 because D and C are hex digits and would otherwise be read as part
        // of the escape.
        return int(fixture.server().lines().filter(QStringLiteral("PRIVMSG bob :\x01" "DCC SEND")).size());
    }

private Q_SLOTS:
    void cleanup()
    {
        // Qt Test calls this after each test function, even one that a failed check ended early.
        // The opener set below captures locals of its test by reference, so it must not outlive
        // that test.
        Common::SetFilePickerForTests({});
        FileTransfersWindow::setOpenerForTests({});
    }

    void cancelResumeAndClear()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("song.ogg"), 4096);
        // Stands in for the file dialog, which would otherwise wait for a user.
        Common::SetFilePickerForTests([path] { return QStringList{path}; });
        Common::PickFilesAndSend(fixture.client(), &fixture.frame(), QStringLiteral("bob"));
        auto *area = fixture.frame().findChild<QMdiArea *>();
        QVERIFY(area);
        FileTransfersWindow *window = FileTransfersWindow::showIn(area, fixture.client());
        QCOMPARE(FileTransfersWindow::showIn(area, fixture.client()), window);   // one window
        QCOMPARE(window->table()->model()->rowCount(), 1);
        QCOMPARE(cell(window, 0, TransferList::PeerColumn), QStringLiteral("bob"));
        QCOMPARE(cell(window, 0, TransferList::FileColumn), QStringLiteral("song.ogg"));
        QCOMPARE(cell(window, 0, TransferList::StateColumn), QStringLiteral("Waiting for bob to accept"));
        QVERIFY(!cell(window, 0, TransferList::TimeLeftColumn).isEmpty());
        QVERIFY(!window->button(QStringLiteral("Cancel"))->isEnabled());   // nothing selected

        window->table()->selectRow(0);
        QVERIFY(window->button(QStringLiteral("Cancel"))->isEnabled());
        QVERIFY(!window->button(QStringLiteral("Resume"))->isEnabled());
        window->button(QStringLiteral("Cancel"))->click();
        // Read right after the click with no event loop in between, so cancelling has to update
        // the row at once.
        QCOMPARE(cell(window, 0, TransferList::StateColumn), QStringLiteral("Cancelled"));
        // The transfer's own window says so as its Cancel button would.
        auto *transfer = qobject_cast<DccTransferWindow *>(fixture.client().dccWins()->at(0)->windowObject());
        QVERIFY(transfer);
        QVERIFY(transfer->caption().endsWith(QStringLiteral(" [Cancelled]")));
        QVERIFY(!window->button(QStringLiteral("Cancel"))->isEnabled());

        QVERIFY(window->button(QStringLiteral("Resume"))->isEnabled());
        window->button(QStringLiteral("Resume"))->click();   // offered again, in a window of its own
        // One offer from the first send plus one from Resume makes 2. The line has to reach the
        // server first, hence the wait.
        QVERIFY(QTest::qWaitFor([&] { return sendLines(fixture) == 2; }, 5000));
        // The cancelled transfer is kept beside the new one, in the client's list and in the table
        // alike.
        QCOMPARE(fixture.client().dccWins()->size(), 2);
        QCOMPARE(window->table()->model()->rowCount(), 2);

        // Only the cancelled row goes: 2 rows become 1, and row 0 is now the resumed offer.
        window->button(QStringLiteral("ClearFinished"))->click();
        QCOMPARE(window->table()->model()->rowCount(), 1);
        QVERIFY(cell(window, 0, TransferList::StateColumn).startsWith(QStringLiteral("Waiting")));
    }

    void openAndOpenFolderOfACompletedSend()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("report.pdf"), 100000);
        Common::SetFilePickerForTests([path] { return QStringList{path}; });
        Common::PickFilesAndSend(fixture.client(), &fixture.frame(), QStringLiteral("bob"));
        const QString marker = QStringLiteral(":\x01" "DCC ");
        const QString line = fixture.server().waitForLine(QStringLiteral("PRIVMSG bob :\x01" "DCC SEND")).trimmed();
        // Cuts the line just behind "DCC ", so parse() gets the text from SEND onwards.
        const std::optional<DccOffer> offer = DccOffer::parse(QStringLiteral("tester"), line.mid(line.indexOf(marker) + marker.size()));
        QVERIFY(offer);
        DccEngine peer;
        SocketRouter router;
        int live = 0;
        RouteDccConnections(peer, router, this, live);
        QObject peerWindow;
        // A plain QObject takes the place of a transfer window on the receiving side, with its
        // hWnd property set before the engine gets it.
        peerWindow.setProperty("hWnd", quint32(0x7fff0002));
        peer.AcceptFile(QStringLiteral("tester"), files.filePath(QStringLiteral("copy.pdf")), offer->size,
                        offer->address, offer->port, 1024, &peerWindow);

        FileTransfersWindow *window = FileTransfersWindow::showIn(fixture.frame().findChild<QMdiArea *>(),
                                                                  fixture.client());
        // qWaitFor() runs the event loop between its checks, which lets the transfer advance.
        QVERIFY(QTest::qWaitFor([&] {
            return cell(window, 0, TransferList::StateColumn).startsWith(QStringLiteral("Completed"));
        }, 10000));
        QCOMPARE(cell(window, 0, TransferList::ProgressColumn), QStringLiteral("100%"));
        window->table()->selectRow(0);
        QStringList opened;
        bool desktopOpens = true;
        // Records each path and answers with desktopOpens, captured by reference, so flipping that
        // variable switches later clicks between success and failure.
        FileTransfersWindow::setOpenerForTests([&](const QString &what) {
            opened << what;
            return desktopOpens;
        });
        QVERIFY(window->button(QStringLiteral("Open"))->isEnabled());
        QVERIFY(!window->button(QStringLiteral("Resume"))->isEnabled());
        window->button(QStringLiteral("Open"))->click();
        window->button(QStringLiteral("OpenFolder"))->click();
        // Open hands over the file itself, OpenFolder the directory holding it.
        QCOMPARE(opened, (QStringList{path, files.path()}));
        QCOMPARE(window->note(), QString());

        // A desktop with no program for folders: the window says so, until the next selection.
        desktopOpens = false;
        window->button(QStringLiteral("OpenFolder"))->click();
        QCOMPARE(window->note(), QStringLiteral("Cannot open %1: no program is set up to open it.").arg(files.path()));
        // A successful open also clears the note, without a change of selection.
        desktopOpens = true;
        window->button(QStringLiteral("Open"))->click();
        QCOMPARE(window->note(), QString());
        // Fails once more so that there is a note for clearSelection() to remove.
        desktopOpens = false;
        window->button(QStringLiteral("Open"))->click();
        QVERIFY(window->note().startsWith(QStringLiteral("Cannot open ") + path));
        window->table()->clearSelection();
        QCOMPARE(window->note(), QString());
    }
};

QTEST_MAIN(TestFileTransfers)
#include "tst_filetransfers.moc"
