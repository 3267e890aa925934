/*
 * Keeps top-level windows inside the work area by clamping the top-left corner of each window's
 * frame. A Placer, owned by its window and filtering its events, asks the caller's function for a
 * position for each frame size. It does so on show, and on moves or resizes that change the
 * frame's size. A window dragged at the same size is therefore left where it is.
 */
#include "window_frame.h"

#include "event_wait.h"
#include "work_area.h"

#include <QEvent>
#include <QWidget>

namespace WindowFrame {

namespace {

// Places its window when it shows and when its frame's size changes.
class Placer : public QObject
{
public:
    Placer(QWidget *window, std::function<QPoint(QSize)> place)
        : QObject(window), m_window(window), m_place(std::move(place))
    {
        window->installEventFilter(this);
    }
    void setPlace(std::function<QPoint(QSize)> place) { m_place = std::move(place); }
    void placeNow()
    {
        // Forgetting the last size makes placeFor() act even when the frame has not changed.
        m_placedFor = QSize();
        placeFor(size(m_window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window is mapped: the first place is where it appears.
            placeNow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The window manager framed it: the frame is larger than the client area.
            if (m_window->isVisible())
                placeFor(size(m_window));
            break;
        default:
            break;
        }
        return false;
    }

private:
    void placeFor(QSize frame)
    {
        // A drag keeps the frame's size, so it stops here and is not undone.
        if (frame == m_placedFor)
            return;
        m_placedFor = frame;
        m_window->move(insideArea(m_place(frame), frame, WorkArea::rect()));
    }

    QWidget *m_window;
    std::function<QPoint(QSize)> m_place;
    QSize m_placedFor;
};

} // namespace

QSize size(const QWidget *window)
{
    return window->frameGeometry().size();
}

bool waitUntilFramed(QWidget *window, int timeoutMs)
{
    return waitUntil([window] { return size(window) != window->size(); }, timeoutMs);
}

QPoint insideArea(QPoint wanted, QSize frameSize, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    // Example: with area 0,0 1920x1040, a frame of 800x600 and wanted (1500,100), x = max(0,
    // min(1500, 1120)) = 1120 and y = 100. A frame wider than the area gets the area's left edge.
    const int x = qMax(area.left(), qMin(wanted.x(), area.left() + area.width() - frameSize.width()));
    const int y = qMax(area.top(), qMin(wanted.y(), area.top() + area.height() - frameSize.height()));
    return {x, y};
}

void keepInWorkArea(QWidget *window, std::function<QPoint(QSize frameSize)> place)
{
    Placer *placer = nullptr;
    // An existing Placer is reused, so a second call replaces the function instead of adding
    // another filter.
    for (QObject *child : window->children()) {
        if ((placer = dynamic_cast<Placer *>(child)))
            break;
    }
    if (placer)
        placer->setPlace(std::move(place));
    else
        placer = new Placer(window, std::move(place));
    placer->placeNow();
}

} // namespace WindowFrame
