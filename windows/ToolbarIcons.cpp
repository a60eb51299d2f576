#include "windows/ToolbarIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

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
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, colour.lighter(140));
        fill.setColorAt(1, colour.darker(120));
        painter->setBrush(fill);
        painter->setPen(QPen(colour.darker(160), s / 24));
        painter->drawRoundedRect(box.adjusted(s / 16, s / 16, -s / 16, -s / 16), s * 5 / 24, s * 5 / 24);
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

// The application icon as drawn for the project, at every size of the hicolor theme.
QIcon OwnApplicationIcon()
{
    QIcon icon;
    for (const QFileInfo &file : QDir(QStringLiteral(":/icons/tarvex2")).entryInfoList(QDir::Files)) {
        const int size = file.baseName().toInt(); // "48.png" holds the 48 x 48 drawing
        icon.addFile(file.filePath(), QSize(size, size));
    }
    return icon;
}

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
    return QIcon::fromTheme(QStringLiteral("tarvex2"), OwnApplicationIcon());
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
