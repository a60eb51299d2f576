#include "windows/Appearance.h"
#include "windows/InputLine.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"
#include "windows/ToolbarIcons.h"

#include <QApplication>
#include <QTest>

// Light, dark and the desktop's colours; the conversation font; pictures at 100, 150 and 200%.
class TestAppearance : public QObject
{
    Q_OBJECT

    QPalette m_desktop;

private Q_SLOTS:
    void initTestCase() { m_desktop = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_desktop); }

    void schemesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("scheme");
        QTest::newRow("system") << "system" << int(ColourScheme::System);
        QTest::newRow("light") << "light" << int(ColourScheme::Light);
        QTest::newRow("dark, other case") << " Dark" << int(ColourScheme::Dark);
        QTest::newRow("missing") << "" << int(ColourScheme::System);
        QTest::newRow("unknown") << "purple" << int(ColourScheme::System);
    }

    void schemesByName()
    {
        QFETCH(QString, name);
        QTEST(int(ColourSchemeNamed(name)), "scheme");
    }

    void schemePalettes()
    {
        QPalette desktop;
        desktop.setColor(QPalette::Base, QColor(1, 2, 3));
        QCOMPARE(SchemePalette(ColourScheme::System, desktop).color(QPalette::Base), QColor(1, 2, 3));
        const QPalette dark = SchemePalette(ColourScheme::Dark, desktop);
        QVERIFY(dark.color(QPalette::Base).lightness() < 64);
        QVERIFY(dark.color(QPalette::Window).lightness() < 96);
        QVERIFY(dark.color(QPalette::Text).lightness() > 192);
        const QPalette light = SchemePalette(ColourScheme::Light, desktop);
        QVERIFY(light.color(QPalette::Base).lightness() > 240);
        QVERIFY(light.color(QPalette::Text).lightness() < 32);
    }

    void viewsFollowTheScheme()
    {
        RichTextView followed(QStringLiteral("chanrtb"));
        followed.setBackgroundColour(Qt::white);   // the default: the palette's
        RichTextView untouched(QStringLiteral("RTB"));   // no colour set: the palette's too
        RichTextView own(QStringLiteral("messgrtb"));
        own.setBackgroundColour(QColor(0, 0, 128));   // the user's own choice
        NickList list;
        list.setColours(Qt::black, Qt::white);
        InputLine input(QStringLiteral("sendrtb"));
        const QFont chosen(QStringLiteral("DejaVu Sans Mono"), 13);

        ApplyAppearance(QStringLiteral("dark"), chosen);
        QCoreApplication::processEvents();   // the palette reaches the widgets through the event loop
        const QColor darkBase = QApplication::palette().color(QPalette::Base);
        QVERIFY(darkBase.lightness() < 64);
        auto background = [](RichTextView &view) {
            view.resize(200, 100);
            const QImage image = view.viewport()->grab().toImage();
            return image.pixelColor(image.width() / 2, image.height() / 2);
        };
        QCOMPARE(background(followed), darkBase);
        QCOMPARE(background(untouched), darkBase);
        QCOMPARE(background(own), QColor(0, 0, 128));
        QCOMPARE(list.palette().color(QPalette::Base), darkBase);
        QCOMPARE(input.font().family(), chosen.family());
        QCOMPARE(input.font().pointSize(), 13);
        QCOMPARE(list.font().pointSize(), 13);
        QCOMPARE(ConversationFont(QFont()).pointSize(), 13);

        ApplyAppearance(QStringLiteral("light"), chosen);
        QCoreApplication::processEvents();
        QVERIFY(background(followed).lightness() > 240);
        ApplyAppearance(QStringLiteral("system"), chosen);
        QCOMPARE(QApplication::palette().color(QPalette::Base), m_desktop.color(QPalette::Base));
    }

    void readableColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << true;
        QTest::newRow("black on dark") << QColor(Qt::black) << QColor(30, 30, 30) << false;
        QTest::newRow("navy on dark") << QColor(0, 0, 128) << QColor(30, 30, 30) << false;
        QTest::newRow("yellow on white") << QColor(255, 255, 0) << QColor(Qt::white) << false;
        QTest::newRow("red on dark") << QColor(255, 0, 0) << QColor(30, 30, 30) << true;
        QTest::newRow("white on dark") << QColor(Qt::white) << QColor(30, 30, 30) << true;
    }

    void readableColours()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor text = background.lightness() < 128 ? QColor(220, 220, 220) : QColor(Qt::black);
        const QColor shown = ReadableColour(colour, background, text);
        QCOMPARE(shown == colour, kept);
        // Whatever comes out stands apart from the background.
        QVERIFY(qAbs(shown.lightness() - background.lightness()) > 60);
        // A coloured line keeps its hue.
        if (colour.hslSaturation() > 40)
            QCOMPARE(shown.hslHue(), colour.hslHue());
    }

    void picturesAreDrawnForTheScreensPixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100%") << 1.0;
        QTest::newRow("150%") << 1.5;
        QTest::newRow("200%") << 2.0;
    }

    void picturesAreDrawnForTheScreensPixels()
    {
        QFETCH(qreal, ratio);
        for (const QIcon &icon : {ChannelTabIcon(), MessageTabIcon(), ToolbarIcon(QStringLiteral("connect"))}) {
            const QPixmap pixmap = icon.pixmap(QSize(24, 24), ratio);
            // A theme's icon may come at a size of its own; the drawn ones come at the size asked for.
            QVERIFY(pixmap.width() >= qRound(24 * ratio) - 1);
            QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(24, 24));
        }
        const QPixmap transfer = TransferPicture(48, ratio);
        QCOMPARE(transfer.size(), QSize(qRound(48 * ratio), qRound(48 * ratio)));
        QCOMPARE(transfer.devicePixelRatio(), ratio);
        const QPixmap splash = SplashPicture(QSize(400, 220), QStringLiteral("1.0"), ratio);
        QCOMPARE(splash.deviceIndependentSize().toSize(), QSize(400, 220));
        // Drawn over its whole surface, the bottom right corner too.
        const QImage image = splash.toImage();
        QVERIFY(image.pixelColor(image.width() - 1, image.height() - 1).blue() > 100);
        const QImage frame = FrameIcon().pixmap(QSize(32, 32), ratio).toImage();
        QVERIFY(frame.width() >= qRound(32 * ratio));
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
