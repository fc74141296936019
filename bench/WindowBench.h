#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

// What the two window benchmarks share: how they give up, a control found by
// its name, a window shown and painted now, and the rows a grid shows.
namespace bench {

// Ends the benchmark with its reason and no figures: a run that could not do
// what it measures must not look like one that did.
[[noreturn]] inline void fail(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::fflush(stderr);
    std::_Exit(1);
}

// A control of the window by its name, as a person finds it by its place.
template <typename Control>
Control* control(const QWidget& window, const char* name)
{
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found)
        fail(QStringLiteral("the window has no %1").arg(QLatin1String(name)));
    return found;
}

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
