#include "windows/AreaLayout.h"

#include "windows/WindowsCommon.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// The size a window of a fixed size has in the frame, kept while it fills the area.
constexpr const char *FixedSizeProperty = "fixedSizeInFrame";
// Set once the layout has placed a sub-window: later shows keep what the user made of it.
constexpr const char *PlacedProperty = "placedInArea";

bool IsFixed(const QWidget *widget)
{
    return widget->minimumSize() == widget->maximumSize();
}

// A window of a fixed size may grow while it fills the area: its frame and its contents,
// which would otherwise sit in the middle of the area.
void LiftFixedSize(QWidget *widget)
{
    if (!widget || !IsFixed(widget) || widget->property(FixedSizeProperty).isValid())
        return;
    widget->setProperty(FixedSizeProperty, widget->minimumSize());
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Back in the frame: the window has its fixed size again. False for a window that had none.
bool RestoreFixedSize(QWidget *widget)
{
    const QVariant fixed = widget ? widget->property(FixedSizeProperty) : QVariant();
    if (!fixed.isValid())
        return false;
    widget->setProperty(FixedSizeProperty, QVariant());
    widget->setFixedSize(fixed.toSize());
    return true;
}
} // namespace

AreaLayout *AreaLayout::of(QMdiArea *area)
{
    if (auto *existing = area->findChild<AreaLayout *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new AreaLayout(area);
}

AreaLayout::AreaLayout(QMdiArea *area)
    : QObject(area)
    , m_area(area)
    , m_viewport(area->viewport())
{
    // The area would otherwise restore the window the user leaves and maximize the next.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    m_viewport->installEventFilter(this);
    area->installEventFilter(this);
    for (QMdiSubWindow *subWindow : area->subWindowList())
        subWindow->installEventFilter(this);
}

void AreaLayout::setFillsArea(bool fills)
{
    m_fills = fills;
    for (QMdiSubWindow *subWindow : m_area->subWindowList()) {
        if (fills && subWindow->isVisible())
            fill(subWindow);
        else if (!fills)
            release(subWindow);
    }
    if (fills)
        fitMaximized();
}

void AreaLayout::show(QMdiSubWindow *subWindow)
{
    if (!subWindow)
        return;
    if (m_fills) {
        fill(subWindow);
        subWindow->show();
        return;
    }
    const bool placed = subWindow->property(PlacedProperty).toBool();
    subWindow->setProperty(PlacedProperty, true);
    if (subWindow->isMinimized() || !placed) {
        // Back from a minimize, or new: in the state the user last gave a window of its kind.
        if (Common::LastWindowState == Qt::WindowMaximized && !IsFixed(subWindow))
            subWindow->showMaximized();
        else
            subWindow->showNormal();
        keepInside(subWindow);
    } else {
        subWindow->show();
    }
}

void AreaLayout::fill(QMdiSubWindow *subWindow)
{
    subWindow->setProperty(PlacedProperty, true);
    LiftFixedSize(subWindow);
    LiftFixedSize(subWindow->widget());
    if (!subWindow->isMaximized())
        subWindow->setWindowState((subWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void AreaLayout::release(QMdiSubWindow *subWindow)
{
    if (!subWindow->property(FixedSizeProperty).isValid())
        return;
    if (subWindow->isMaximized())
        subWindow->showNormal();
    RestoreFixedSize(subWindow->widget());
    RestoreFixedSize(subWindow);
    keepInside(subWindow);
}

void AreaLayout::keepInside(QMdiSubWindow *subWindow)
{
    if (subWindow->isMaximized() || subWindow->isMinimized() || !m_area->isVisible())
        return;
    const QRect area = m_area->viewport()->rect();
    QRect place = subWindow->geometry();
    if (!IsFixed(subWindow))
        place.setSize(place.size().boundedTo(area.size()));
    place.moveLeft(std::max(0, std::min(place.left(), area.right() + 1 - place.width())));
    place.moveTop(std::max(0, std::min(place.top(), area.bottom() + 1 - place.height())));
    if (place != subWindow->geometry())
        subWindow->setGeometry(place);
}

void AreaLayout::fitMaximized()
{
    const QRect room = m_area->viewport()->rect();
    for (QMdiSubWindow *subWindow : m_area->subWindowList())
        if (subWindow->isMaximized() && subWindow->geometry() != room)
            subWindow->setGeometry(room);
}

bool AreaLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        // The area fits only its active window to a new size (its room settles after the
        // event): the others follow once it has.
        if (event->type() == QEvent::Resize && m_fills)
            QMetaObject::invokeMethod(this, &AreaLayout::fitMaximized, Qt::QueuedConnection);
        return false;
    }
    if (watched == m_viewport) {
        // Polished before its first show (a sub-window is not one yet while it is added).
        if (event->type() == QEvent::ChildPolished)
            if (auto *subWindow = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child()))
                subWindow->installEventFilter(this);
        return false;
    }
    // A sub-window shown without show() above (a dialog or tool window of its own): placed
    // once the show is over, as the layout wants it.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        auto *subWindow = qobject_cast<QMdiSubWindow *>(watched);
        if (subWindow && !subWindow->isMinimized()
            && (m_fills ? !subWindow->isMaximized() : !subWindow->property(PlacedProperty).toBool())) {
            QMetaObject::invokeMethod(this, [this, target = QPointer<QMdiSubWindow>(subWindow)] {
                if (!target || !target->isVisible() || target->isMinimized())
                    return;   // gone, or minimized by the user meanwhile
                if (m_fills) {
                    fill(target);
                } else {
                    target->setProperty(PlacedProperty, true);
                    keepInside(target);
                }
            }, Qt::QueuedConnection);
        }
    }
    return false;
}
