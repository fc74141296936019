#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QWidget>
#include <QWindow>

// What the two window benchmarks share: a window shown and painted now, and
// the rows a grid shows.
namespace bench {

// Waits up to 10 s for the window system to show the window; false if it did not.
inline bool waitExposed(QWidget& window)
{
    QElapsedTimer timer;
    timer.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (timer.elapsed() > 10'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Paints the whole window now, the way the window system's request would.
inline void paintNow(QWidget& window)
{
    window.repaint();
    QCoreApplication::processEvents();
}

// Grid rows in the painted viewport.
inline int visibleRows(const QTableView& grid)
{
    const int first = grid.rowAt(0);
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0)
        last = grid.model()->rowCount() - 1;
    return first < 0 ? 0 : last - first + 1;
}

} // namespace bench
