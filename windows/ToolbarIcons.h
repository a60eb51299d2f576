#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the frame: toolbar buttons (from the desktop's icon theme when it has them,
// else drawn here), the channel and conversation tab pictures, and the transfer window's and
// About box's pictures.
QIcon ToolbarIcon(const QString &key);
QIcon FrameIcon();
QIcon ChannelTabIcon();
QIcon MessageTabIcon();
QPixmap TransferPicture(int size);
QPixmap SplashPicture(const QSize &size, const QString &version);
