#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the frame: toolbar buttons (from the desktop's icon theme when it has them,
// else drawn here at the size asked for), the channel and conversation tab pictures, and the
// transfer window's and About box's pictures.
QIcon ToolbarIcon(const QString &key);
QIcon FrameIcon();
QIcon ChannelTabIcon();
QIcon MessageTabIcon();
// Drawn for the screen's pixels: `devicePixelRatio` (a widget's devicePixelRatioF()) times the
// logical size, marked with that ratio, so that they stay sharp at 150% and 200%.
QPixmap TransferPicture(int size, qreal devicePixelRatio = 1.0);
QPixmap SplashPicture(const QSize &size, const QString &version, qreal devicePixelRatio = 1.0);
