// The call list in the real main window, timed end to end.
//
//   bench_ours statement HOST UCODE
//       writes the list statement the window sends for UCODE, in the bytes
//       that go to the server, so bench_raw and the command-line client run
//       exactly the same text
//   bench_ours run HOST UCODE EXPECTED_ROWS [STATEMENT_FILE]
//       one repetition in this process; prints one line of key=value pairs:
//         mem_kb          growth of peak resident memory from just before the
//                         window is shown (its first Query) until the list is
//                         shown and painted
//         load_ms         Query() once more (the filter switched to all calls
//                         and back to the unfinished ones) and the window's
//                         paint after it
//           load_query_ms   of which Query(): statement, fetch, model reset
//           load_paint_ms   of which the paint, with the processor's caches
//                           emptied just before it (untimed) at every size
//         rerun_ms        the refresh button's re-run with the last row
//                         current, and the paint
//           rerun_query_ms  of which the re-run
//           rerun_paint_ms  of which the paint, straight after the re-run
//       each timed ORVANE_BENCH_RUNS times (5 by default); the medians.
//       With ORVANE_BENCH_PACED=1 it times one load or re-run for each line
//       "load" or "rerun" on its input instead, answering each with a line of
//       its figures, and prints the line of medians at the end of the input.
//         rows            the list's record count (must equal EXPECTED_ROWS)
//         visible_rows    grid rows in the painted viewport
//
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// With ORVANE_BENCH_SCREENSHOT=FILE.png "run" saves the window after the
// timed load (untimed), to see that the grid shows the rows.
#include "ProcessMemory.h"
#include "TimedRuns.h"
#include "WindowBench.h"

#include "core/AppError.h"
#include "core/calls/CallListQuery.h"
#include "core/data/Connection.h"
#include "core/data/ConnectionProfile.h"
#include "core/data/Statements.h"
#include "core/platform/TextCodec.h"
#include "gui/Fonts.h"
#include "gui/main/Main.h"
#include "gui/SignInContext.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orvane;

using bench::Clock;
using bench::control;
using bench::fail;
using bench::ms;
using bench::paintNow;
using bench::resetPeak;
using bench::statusKb;
using bench::visibleRows;

namespace {

// Counts the paints of the grid's viewport, to be sure the rows were drawn.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void exposeOrFail(QWidget& window)
{
    if (!bench::waitExposed(window))
        fail(QStringLiteral("the window was not exposed within 10 s"));
}

// Reads a buffer larger than the processor's caches. Reading the answer of
// 100,000 calls (37 MB) leaves them cold, that of 1,000 calls does not, and
// the same paint then waits for memory the longer; emptying them before the
// measured paint at every size leaves the paint's own cost to compare.
class CacheFlush {
public:
    void operator()()
    {
        unsigned sum = 0;
        for (std::size_t i = 0; i < m_bytes.size(); i += 64)
            sum += m_bytes[i];
        m_sink = sum;
    }

private:
    std::vector<unsigned char> m_bytes = std::vector<unsigned char>(std::size_t(64) << 20, 1);
    volatile unsigned m_sink = 0;
};

// The list the window sends, with the filter the window starts with,
// composed on a connection to the server as the window does.
int printStatement(const QString& host, const QString& ucode)
{
    try {
        const SignInContext context{.CurDir = {}, .MyHost = host, .MyUCode = ucode};
        const TfmMain window(context); // not shown: only its starting filter is read
        Connection connection;
        connection.connect(ConnectionProfile::counselling(host));
        const QByteArray bytes = codec::toServer(
            statements::list(connection, ucode, control<QRadioButton>(window, "rbViewUnCheck")->isChecked()).text);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return 0;
    } catch (const AppError& error) {
        fail(QStringLiteral("cannot compose the list statement: ") + error.text());
    }
}

int run(const QString& host, const QString& ucode, int expected, const QString& statementFile)
{
    // Fail with the reason instead of hanging in the window's error box.
    try {
        Connection probe;
        probe.connect(ConnectionProfile::counselling(host));
    } catch (const AppError& error) {
        fail(QStringLiteral("cannot reach the counselling server at %1: %2").arg(host, error.text()));
    }
    // Any message box means a failure: report it and stop.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            fail(QStringLiteral("the window showed a message: ") + box->text());
    });
    watchdog.start(500);

    // Pays Qt's own start-up (platform, style, fonts, the client library, the
    // text converter) before the measured window: a window for a counsellor
    // without calls, shown and painted, then closed.
    {
        const SignInContext context{.CurDir = {}, .MyHost = host, .MyUCode = QStringLiteral("BENCH-NO-CALLS")};
        TfmMain warmUp(context);
        warmUp.show();
        exposeOrFail(warmUp);
        paintNow(warmUp);
        if (warmUp.list().recordCount() != 0)
            fail(QStringLiteral("the warm-up counsellor has calls"));
        warmUp.close();
    }
    QCoreApplication::processEvents();

    const SignInContext context{.CurDir = {}, .MyHost = host, .MyUCode = ucode};
    TfmMain window(context);
    QTableView& grid = *control<QTableView>(window, "G21");
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();

    // Memory: from just before show() (FormShow connects and runs the first
    // Query) until the list is shown and painted.
    resetPeak();
    const long peakBefore = statusKb("VmHWM");
    window.show();
    exposeOrFail(window);
    paintNow(window);
    const long peakAfter = statusKb("VmHWM");
    // The countdown's tick must not land inside a timed section.
    control<QTimer>(window, "Timer1")->stop();

    const CallListQuery& list = window.list();
    if (!list.isOpen() || list.recordCount() != expected)
        fail(QStringLiteral("the first list has %1 rows, expected %2").arg(list.recordCount()).arg(expected));
    if (!statementFile.isEmpty()) {
        QFile file(statementFile);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != codec::toServer(list.statement().text))
            fail(QStringLiteral("the window sent another statement than the one in %1").arg(statementFile));
    }

    CacheFlush flushCaches; // made after the memory reading: not the window's
    std::vector<double> load, loadQuery, loadPaint, loadCpu;
    int shownRows = 0;
    // Load: Query() with the window's own statement, as a switch back to the
    // unfinished calls runs it, and the paint after it.
    const auto timeLoad = [&] {
        control<QRadioButton>(window, "rbViewAll")->click();
        paintNow(window);
        const int paints = counter.paints;
        const double cpuStart = bench::cpuMs();
        const auto start = Clock::now();
        control<QRadioButton>(window, "rbViewUnCheck")->click();
        const auto queried = Clock::now();
        loadCpu.push_back(bench::cpuMs() - cpuStart);
        flushCaches();
        const auto paintStart = Clock::now();
        paintNow(window);
        const auto painted = Clock::now();
        if (list.recordCount() != expected)
            fail(QStringLiteral("the list has %1 rows, expected %2").arg(list.recordCount()).arg(expected));
        if (counter.paints == paints)
            fail(QStringLiteral("the grid was not painted after Query()"));
        shownRows = visibleRows(grid);
        if (shownRows < std::min(expected, 5))
            fail(QStringLiteral("only %1 rows are visible in the grid").arg(shownRows));
        load.push_back(ms(start, queried) + ms(paintStart, painted));
        loadQuery.push_back(ms(start, queried));
        loadPaint.push_back(ms(paintStart, painted));
        // For a look at what was painted.
        if (const QString shot = qEnvironmentVariable("ORVANE_BENCH_SCREENSHOT"); !shot.isEmpty() && load.size() == 1)
            window.grab().save(shot);
        return QStringLiteral("load_ms=%1 load_query_ms=%2 load_paint_ms=%3 load_query_cpu_ms=%4")
            .arg(load.back(), 0, 'f', 3)
            .arg(loadQuery.back(), 0, 'f', 3)
            .arg(loadPaint.back(), 0, 'f', 3)
            .arg(loadCpu.back(), 0, 'f', 3);
    };

    // Re-run with the last row current, chosen as a click in the grid does.
    std::vector<double> rerun, rerunQuery, rerunPaint;
    const auto timeRerun = [&] {
        if (list.recNo() != expected) {
            grid.setCurrentIndex(grid.model()->index(expected - 1, 0));
            if (list.recNo() != expected)
                fail(QStringLiteral("the last row did not become current (recNo %1)").arg(list.recNo()));
        }
        paintNow(window);
        const int paints = counter.paints;
        const auto start = Clock::now();
        control<QToolButton>(window, "bnRefresh")->click();
        const auto queried = Clock::now();
        paintNow(window);
        const auto painted = Clock::now();
        if (list.recordCount() != expected || list.recNo() != expected)
            fail(QStringLiteral("after the re-run: recNo %1 of %2, expected the last of %3")
                     .arg(list.recNo())
                     .arg(list.recordCount())
                     .arg(expected));
        if (grid.currentIndex().row() != expected - 1)
            fail(QStringLiteral("the grid's current row is %1 after the re-run").arg(grid.currentIndex().row()));
        if (counter.paints == paints)
            fail(QStringLiteral("the grid was not painted after the re-run"));
        rerun.push_back(ms(start, painted));
        rerunQuery.push_back(ms(start, queried));
        rerunPaint.push_back(ms(queried, painted));
        return QStringLiteral("rerun_ms=%1 rerun_query_ms=%2 rerun_paint_ms=%3")
            .arg(rerun.back(), 0, 'f', 3)
            .arg(rerunQuery.back(), 0, 'f', 3)
            .arg(rerunPaint.back(), 0, 'f', 3);
    };

    if (bench::paced()) {
        bench::serveCommands([&](std::string_view command) -> std::string {
            if (command == "load")
                return timeLoad().toStdString();
            if (command == "rerun")
                return timeRerun().toStdString();
            fail(QStringLiteral("unknown command: ") + QString::fromUtf8(command.data(), qsizetype(command.size())));
        });
    } else {
        const int runs = bench::timedRuns();
        for (int run = 0; run < runs; ++run)
            timeLoad();
        for (int run = 0; run < runs; ++run)
            timeRerun();
    }

    std::printf("rows=%d visible_rows=%d mem_kb=%ld load_ms=%.3f load_query_ms=%.3f load_paint_ms=%.3f "
                "rerun_ms=%.3f rerun_query_ms=%.3f rerun_paint_ms=%.3f load_query_cpu_ms=%.3f\n",
                list.recordCount(), shownRows, peakAfter - peakBefore, bench::median(load), bench::median(loadQuery),
                bench::median(loadPaint), bench::median(rerun), bench::median(rerunQuery), bench::median(rerunPaint),
                bench::median(loadCpu));
    std::fflush(stdout);
    window.close();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installKoreanFontSubstitutes();
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == u"statement")
        return printStatement(args[1], args[2]);
    if ((args.size() == 4 || args.size() == 5) && args[0] == u"run") {
        bool ok = false;
        const int expected = args[3].toInt(&ok);
        if (ok && expected > 0)
            return run(args[1], args[2], expected, args.value(4));
    }
    std::fprintf(stderr, "usage: bench_ours statement HOST UCODE\n"
                         "       bench_ours run HOST UCODE EXPECTED_ROWS [STATEMENT_FILE]\n");
    return 2;
}
