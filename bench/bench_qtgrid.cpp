// The peer: Qt's stock database grid, as a Qt developer would write the call
// list. A QSqlQueryModel over Qt's MySQL driver in a QTableView with fixed
// row heights, every row fetched, then the first paint. Qt's driver asks for
// a UTF-8 connection, so the server converts every cell from EUC-KR on the
// way: not quite the same work as ours, but the usual way.
//
//   bench_qtgrid HOST USER PASSWORD DATABASE STATEMENT_FILE EXPECTED_ROWS
//
// Prints one line of key=value pairs:
//   rows          the model's row count (must equal EXPECTED_ROWS)
//   visible_rows  grid rows in the painted viewport
//   mem_kb        growth of peak resident memory over the first load: the
//                 statement, every row fetched and the paint, measured while
//                 the model still holds the answer
//   cold_ms       that first load
//   load_ms       the median of the loads after the first, each after the
//                 model was cleared (ORVANE_BENCH_RUNS of them): the like-for-like
//                 figure for bench_raw's warm_ms and our Query()
//
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "ProcessMemory.h"
#include "TimedRuns.h"
#include "WindowBench.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using bench::Clock;
using bench::fail;
using bench::ms;
using bench::paintNow;
using bench::resetPeak;
using bench::statusKb;
using bench::visibleRows;

namespace {

// The statement, every row fetched, and the grid painted.
void load(QSqlQueryModel& model, QTableView& view, const QString& statement, const QSqlDatabase& db)
{
    model.setQuery(statement, db);
    if (model.lastError().isValid())
        fail(QStringLiteral("the statement failed: ") + model.lastError().text());
    while (model.canFetchMore())
        model.fetchMore();
    paintNow(view);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = false;
    const int expected = args.value(5).toInt(&ok);
    if (args.size() != 6 || !ok || expected <= 0) {
        std::fprintf(stderr, "usage: bench_qtgrid HOST USER PASSWORD DATABASE STATEMENT_FILE EXPECTED_ROWS\n");
        return 2;
    }
    QFile file(args[4]);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + args[4]);
    // The list statement is plain ASCII, so its bytes read the same in any
    // character set the connection uses.
    const QByteArray bytes = file.readAll();
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7f)
            fail(QStringLiteral("the statement is not plain ASCII"));
    }
    const QString statement = QString::fromLatin1(bytes);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
    if (!db.isValid())
        fail(QStringLiteral("Qt has no MySQL driver (Debian package libqt6sql6-mysql)"));
    db.setHostName(args[0]);
    db.setPort(ORVANE_DB_PORT);
    db.setUserName(args[1]);
    db.setPassword(args[2]);
    db.setDatabaseName(args[3]);
    if (!db.open())
        fail(QStringLiteral("cannot connect: ") + db.lastError().text());

    QSqlQueryModel model;
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(22);
    view.setModel(&model);
    // The size of our main window, so both paint as many rows.
    view.resize(682, 735);

    // Qt's start-up (platform, style, fonts) before anything is measured.
    view.show();
    if (!bench::waitExposed(view))
        fail(QStringLiteral("the grid was not exposed within 10 s"));
    paintNow(view);

    resetPeak();
    const long peakBefore = statusKb("VmHWM");
    auto start = Clock::now();
    load(model, view, statement, db);
    const double coldMs = ms(start, Clock::now());
    const long peakAfter = statusKb("VmHWM");
    if (model.rowCount() != expected)
        fail(QStringLiteral("the grid has %1 rows, expected %2").arg(model.rowCount()).arg(expected));

    std::vector<double> loads;
    int shown = 0;
    for (int run = bench::timedRuns(); run > 0; --run) {
        model.clear();
        paintNow(view);
        start = Clock::now();
        load(model, view, statement, db);
        loads.push_back(ms(start, Clock::now()));
        shown = visibleRows(view);
        if (model.rowCount() != expected || shown < std::min(expected, 5))
            fail(QStringLiteral("after a load: %1 rows, %2 visible").arg(model.rowCount()).arg(shown));
    }

    std::printf("rows=%d visible_rows=%d mem_kb=%ld cold_ms=%.3f load_ms=%.3f\n", model.rowCount(), shown,
                peakAfter - peakBefore, coldMs, bench::median(loads));
    std::fflush(stdout);
    return 0;
}
