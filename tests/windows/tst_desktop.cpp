// What the desktop shows of the client: its pictures at every display scaling, the console
// note when the highlight sound cannot be played, and the manual that Help > Contents opens.
#include "ClientFixture.h"

#include "windows/ConsoleWindow.h"
#include "windows/RichTextView.h"
#include "windows/ToolbarIcons.h"

#include <QDesktopServices>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QTest>

namespace {
// Pixels of an edge that is neither inside nor outside: an upscaled picture has about twice as
// many along the same outline as one drawn at its size.
int BlurredEdgePixels(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(argb.pixel(x, y));
            count += alpha > 24 && alpha < 232;
        }
    return count;
}

QStringList ConsoleLinesWith(MainWindow &frame, const QString &part)
{
    auto *console = frame.findChild<ConsoleWindow *>();
    if (!console)
        return {QStringLiteral("<no console>")};
    console->RTB()->flush();
    return console->RTB()->allText().split(QLatin1Char('\n')).filter(part);
}
} // namespace

// Takes the addresses QDesktopServices is asked to open instead of the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The build puts the manual where an installation has it, and Contents opens it.
    void contentsOpensTheInstalledManual()
    {
        const QString manual = MainWindow::manualIn(QStringLiteral(TARVEX_BUILD_DATADIR));
        QVERIFY2(QFileInfo(manual).isFile(), qPrintable(manual));
        QFile page(manual);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().contains("<h1>Tarvex II</h1>"));

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        ClientFixture fixture;
        fixture.frame().openManual(manual);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
    }

    // Without a manual, Contents says so in a box instead of doing nothing.
    void contentsWithoutAManualSaysSo()
    {
        ClientFixture fixture;
        QAction *contents = nullptr;
        for (QAction *menu : fixture.frame().menuBar()->actions())
            if (menu->menu() && menu->menu()->objectName() == QLatin1String("help_mnu"))
                contents = menu->menu()->actions().value(0);
        QVERIFY(contents);
        QCOMPARE(contents->text(), QStringLiteral("Contents"));
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        // The test program has no shared data folder beside it, so no manual either.
        contents->trigger();
        QVERIFY2(shown.startsWith(QStringLiteral("The manual is not installed.")), qPrintable(shown));
    }

    void picturesAreSharpAtEveryScale_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("scale");
        for (const char *picture : {"frame", "channel tab"})
            for (int size : {16, 24, 32})
                for (qreal scale : {1.5, 2.0})
                    QTest::addRow("%s %d px at %d%%", picture, size, int(scale * 100)) << QString::fromLatin1(picture)
                                                                                       << size << scale;
    }

    void picturesAreSharpAtEveryScale()
    {
        QFETCH(QString, picture);
        QFETCH(int, size);
        QFETCH(qreal, scale);
        const QIcon icon = picture == QLatin1String("frame") ? FrameIcon() : ChannelTabIcon();
        const QPixmap scaled = icon.pixmap(QSize(size, size), scale);
        const int pixels = qRound(size * scale);
        QCOMPARE(scaled.size(), QSize(pixels, pixels));
        QCOMPARE(scaled.devicePixelRatio(), scale);
        const QImage upscaled = icon.pixmap(QSize(size, size), 1.0).toImage().scaled(
            pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int sharp = BlurredEdgePixels(scaled.toImage());
        const int blurred = BlurredEdgePixels(upscaled);
        QVERIFY2(sharp * 4 < blurred * 3, qPrintable(QStringLiteral("%1 blurred pixels, %2 when upscaled").arg(sharp).arg(blurred)));
    }

    void framePictureOffersDesktopSizesOnly()
    {
        // The X server is handed every size the frame's picture offers: the large drawings stay home.
        const QList<QSize> sizes = FrameIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(128, 128)));
        for (const QSize &size : sizes)
            QVERIFY2(size.width() <= 128, qPrintable(QString::number(size.width())));
    }

    void frameShowsTheProjectsPicture()
    {
        ClientFixture fixture;
        const QImage shown = fixture.frame().windowIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!shown.isNull());
        // The drawing's blue tile with the white speech bubble near its top left.
        const QColor tile = shown.pixelColor(40, 40);
        QVERIFY2(tile.blue() > 100 && tile.red() < 100, qPrintable(tile.name()));
        QCOMPARE(shown.pixelColor(10, 10).rgb(), QColor(Qt::white).rgb());
    }

    // A start shows the frame before the client manager, the console and the pictures are loaded;
    // they then come in full, with the pictures of the frame, the console and the toolbar.
    void startCompletedAfterShow()
    {
        QTemporaryDir home;
        qputenv("TARVEX_HOME", home.path().toLocal8Bit());
        MainWindow frame(nullptr, nullptr, MainWindow::Start::AfterShow);
        QVERIFY(!frame.client());
        QVERIFY(!frame.findChild<ConsoleWindow *>());
        QVERIFY(frame.toolbarButton(QStringLiteral("connect"))->icon().isNull());
        frame.show();
        frame.completeStart();
        QVERIFY(frame.client());
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("tarvex2.ini"))));
        auto *console = frame.findChild<ConsoleWindow *>();
        QVERIFY(console);
        QVERIFY(console->isVisible());
        const QImage framePicture = frame.windowIcon().pixmap(16, 16).toImage();
        QVERIFY(!framePicture.isNull());
        QCOMPARE(console->parentWidget()->windowIcon().pixmap(16, 16).toImage(), framePicture);
        QVERIFY(!frame.toolbarButton(QStringLiteral("connect"))->icon().pixmap(24, 24).isNull());
    }

    void soundProblemIsOneConsoleLine_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("line");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("No highlight sound: %1 is missing");
        QTest::newRow("not a sound") << QByteArray("this is no WAV file, just text\n").repeated(20)
                                     << QStringLiteral("No highlight sound: %1 cannot be played");
    }

    void soundProblemIsOneConsoleLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        ClientFixture fixture;
        const QString path = QDir(fixture.home()).filePath(QStringLiteral("tarv2.wav"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        MainWindow &frame = fixture.frame();
        const QString expected = line.arg(path);
        for (int highlight = 0; highlight < 3; ++highlight) {
            frame.playSound(path);
            QTest::qWait(600); // past the limit of two sounds a second
        }
        QTRY_COMPARE(ConsoleLinesWith(frame, QStringLiteral("highlight sound")), QStringList({expected}));
    }

    void defaultSoundPlaysWithoutANote()
    {
        ClientFixture fixture;
        MainWindow &frame = fixture.frame();
        frame.playSound(QStringLiteral(TARVEX_BUILD_DATADIR "/sounds/tarv2.wav"));
        // The player reports a failure on its own time: nothing marks that it has none.
        QTest::qWait(1000);
        QCOMPARE(ConsoleLinesWith(frame, QStringLiteral("highlight sound")), QStringList());
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
