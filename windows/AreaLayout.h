#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Where and how the client area's sub-windows appear. Where one window is shown at a time (the
// tree and tabs layouts) every sub-window fills the area, whatever its kind: one of a fixed size
// too, for as long as that layout lasts. In the frame layout each keeps the size and state the
// user gave it, and one that opens stays inside the area. Nothing else (an activation, another
// window opening) changes a window's size or state: the area maximizes nothing by itself.
class AreaLayout : public QObject
{
    Q_OBJECT
public:
    // The area's one layout keeper, made at the first call.
    static AreaLayout *of(QMdiArea *area);

    bool fillsArea() const { return m_fills; }
    // Every sub-window fills the area from now on (true), or floats again at its own size.
    void setFillsArea(bool fills);
    // Shows the sub-window as the layout places it: one hidden or minimized comes back; one
    // already shown keeps its state.
    void show(QMdiSubWindow *subWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AreaLayout(QMdiArea *area);
    void fill(QMdiSubWindow *subWindow);
    void release(QMdiSubWindow *subWindow);
    void keepInside(QMdiSubWindow *subWindow);
    void fitMaximized();

    QMdiArea *m_area;
    // Kept apart: events still reach the filter while the area is being destroyed, when it can
    // no longer be asked for its viewport.
    QWidget *m_viewport;
    bool m_fills = false;
};
