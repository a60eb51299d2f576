// What the desktop shows of the client: its pictures at every display scaling, and the console
// note when the highlight sound cannot be played.
#include "ClientFixture.h"

#include "windows/ConsoleWindow.h"
#include "windows/RichTextView.h"
#include "windows/ToolbarIcons.h"

#include <QFile>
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

class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
