#include "windows/ToolbarIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {
// A round badge with a glyph: the drawn fallback for every toolbar picture. It is painted at
// the size and device pixel ratio asked for, so it stays sharp at any display scaling.
class BadgeEngine : public QIconEngine
{
public:
    BadgeEngine(const QColor &colour, const QString &glyph) : m_colour(colour), m_glyph(glyph) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal s = qMin(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - s) / 2, rect.y() + (rect.height() - s) / 2, s, s);
        const QColor colour = mode == QIcon::Disabled ? QColor(150, 150, 150) : m_colour;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Two flat tones, lighter above, rather than a gradient: each gradient would keep a colour
        // table of its own in the paint engine's cache for as long as the program runs.
        const QRectF badge = box.adjusted(s / 16, s / 16, -s / 16, -s / 16);
        QPainterPath outline;
        outline.addRoundedRect(badge, s * 5 / 24, s * 5 / 24);
        painter->fillPath(outline, colour.darker(110));
        painter->setClipRect(QRectF(badge.left(), badge.top(), badge.width(), badge.height() / 2));
        painter->fillPath(outline, colour.lighter(130));
        painter->setClipping(false);
        painter->strokePath(outline, QPen(colour.darker(160), s / 24));
        QFont font = painter->font();
        font.setBold(true);
        font.setPixelSize(qMax(1, int(s * (m_glyph.size() > 1 ? 10 : 14) / 24)));
        painter->setFont(font);
        painter->setPen(mode == QIcon::Disabled ? QColor(235, 235, 235) : QColor(Qt::white));
        painter->drawText(box, Qt::AlignCenter, m_glyph);
        painter->restore();
    }

    // QIcon asks for the size in device pixels (the logical size times the screen's ratio) and
    // marks the picture with the ratio itself.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap picture = pixmap(size, mode, state);
        picture.setDevicePixelRatio(scale);
        return picture;
    }

    QIconEngine *clone() const override { return new BadgeEngine(m_colour, m_glyph); }

private:
    QColor m_colour;
    QString m_glyph;
};

QIcon Badge(const QColor &colour, const QString &glyph)
{
    return QIcon(new BadgeEngine(colour, glyph));
}

// Drawings of one picture, one file per size, each read only when a size is asked for (and
// kept in the application's pixmap cache): an icon made of files reads them all at once, and
// the frame and the application keep theirs for their whole life.
class SizedFilesEngine : public QIconEngine
{
public:
    explicit SizedFilesEngine(QMap<int, QString> files) : m_files(std::move(files)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (m_files.isEmpty() || size.isEmpty())
            return {};
        // The smallest drawing at least as large as asked, else the largest.
        auto file = m_files.lowerBound(qMax(size.width(), size.height()));
        if (file == m_files.end())
            --file;
        const QString key = QStringLiteral("%1@%2x%3").arg(file.value()).arg(size.width()).arg(size.height());
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        pixmap.load(file.value());
        if (!pixmap.isNull() && pixmap.size() != size)
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : m_files.keys())
            sizes.append(QSize(size, size));
        return sizes;
    }

    QIconEngine *clone() const override { return new SizedFilesEngine(m_files); }

private:
    QMap<int, QString> m_files;   // by size in pixels
};

// The frame's picture offers sizes up to this one: the X server is handed every size an icon
// offers, and a desktop shows a window's picture at 128 pixels at most.
constexpr int LargestFrameSize = 128;

// The application icon as drawn for the project, at the sizes of the hicolor theme up to largest.
QIcon OwnApplicationIcon(int largest)
{
    QMap<int, QString> files;
    for (const QFileInfo &file : QDir(QStringLiteral(":/icons/tarvex2")).entryInfoList(QDir::Files)) {
        const int size = file.baseName().toInt();   // "48.png" holds the 48 x 48 drawing
        if (size <= largest)
            files.insert(size, file.filePath());
    }
    return QIcon(new SizedFilesEngine(files));
}

// An icon that offers only its sizes up to a largest one (a theme's icon offers all it has).
class LimitedSizesEngine : public QIconEngine
{
public:
    LimitedSizesEngine(const QIcon &icon, int largest) : m_icon(icon), m_largest(largest) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Asked in device pixels, as QIcon asks its engine.
        return m_icon.pixmap(size / scale, scale, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes = m_icon.availableSizes(mode, state);
        sizes.removeIf([this](const QSize &size) { return qMax(size.width(), size.height()) > m_largest; });
        return sizes;
    }

    QIconEngine *clone() const override { return new LimitedSizesEngine(m_icon, m_largest); }

private:
    QIcon m_icon;
    int m_largest;
};

struct Picture {
    const char *themeName;
    QColor colour;
    const char *glyph;
};
} // namespace

QIcon ToolbarIcon(const QString &key)
{
    static const QHash<QString, Picture> pictures = {
        {QStringLiteral("connect"), {"network-transmit-receive", QColor(40, 150, 60), "\u25B6"}},
        {QStringLiteral("disconnect"), {"network-offline", QColor(190, 50, 40), "\u25A0"}},
        {QStringLiteral("setup"), {"preferences-system", QColor(90, 90, 110), "\u2699"}},
        {QStringLiteral("dcc send"), {"document-send", QColor(40, 100, 180), "\u2191"}},
        {QStringLiteral("dcc chat"), {"user-available", QColor(30, 140, 150), "\u2026"}},
        {QStringLiteral("script editor"), {"accessories-text-editor", QColor(150, 100, 30), "\u270E"}},
        {QStringLiteral("bot setup"), {"system-run", QColor(110, 60, 150), "B"}},
        {QStringLiteral("notify"), {"view-list", QColor(200, 140, 20), "N"}},
        {QStringLiteral("reconnect"), {"view-refresh", QColor(60, 120, 60), "\u21BB"}},
        {QStringLiteral("scripton"), {"emblem-system", QColor(160, 40, 110), "S"}},
    };
    const auto found = pictures.constFind(key);
    if (found == pictures.constEnd())
        return {};
    const Picture &picture = *found;
    return QIcon::fromTheme(QString::fromLatin1(picture.themeName), Badge(picture.colour, QString::fromUtf8(picture.glyph)));
}

QIcon FrameIcon()
{
    if (QIcon::hasThemeIcon(QStringLiteral("tarvex2")))
        return QIcon(new LimitedSizesEngine(QIcon::fromTheme(QStringLiteral("tarvex2")), LargestFrameSize));
    return OwnApplicationIcon(LargestFrameSize);
}

QIcon ChannelTabIcon()
{
    return Badge(QColor(40, 100, 180), QStringLiteral("#"));
}

QIcon MessageTabIcon()
{
    return Badge(QColor(30, 140, 150), QStringLiteral("@"));
}

QPixmap TransferPicture(int size, qreal devicePixelRatio)
{
    // A sheet of paper with an arrow across it.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(QColor(90, 90, 90), s / 32));
    painter.setBrush(QColor(250, 250, 245));
    QPainterPath sheet;
    sheet.moveTo(s * 0.22, s * 0.08);
    sheet.lineTo(s * 0.62, s * 0.08);
    sheet.lineTo(s * 0.78, s * 0.24);
    sheet.lineTo(s * 0.78, s * 0.92);
    sheet.lineTo(s * 0.22, s * 0.92);
    sheet.closeSubpath();
    painter.drawPath(sheet);
    painter.setPen(QPen(QColor(40, 100, 180), s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(s * 0.34, s * 0.58), QPointF(s * 0.66, s * 0.58));
    painter.drawLine(QPointF(s * 0.54, s * 0.46), QPointF(s * 0.66, s * 0.58));
    painter.drawLine(QPointF(s * 0.54, s * 0.70), QPointF(s * 0.66, s * 0.58));
    return pixmap;
}

QPixmap SplashPicture(const QSize &size, const QString &version, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(20, 40, 90));
    sky.setColorAt(1, QColor(60, 110, 170));
    painter.fillRect(QRect(QPoint(), size), sky);
    QFont title = painter.font();
    title.setPixelSize(size.height() / 4);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, size.height() / 6, size.width(), size.height() / 3), Qt::AlignCenter,
                     QStringLiteral("Tarvex II"));
    QFont small = painter.font();
    small.setPixelSize(size.height() / 12);
    small.setBold(false);
    painter.setFont(small);
    painter.drawText(QRect(0, size.height() / 2, size.width(), size.height() / 6), Qt::AlignCenter,
                     QStringLiteral("IRC client \u2014 version ") + version);
    painter.setPen(QColor(200, 210, 230));
    painter.drawText(QRect(0, size.height() * 3 / 4, size.width(), size.height() / 6), Qt::AlignCenter,
                     QStringLiteral("Press any key or click to close"));
    return pixmap;
}
