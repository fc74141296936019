// The main window against the real counselling server: the call list, its
// filters and countdown, the current record, the detail panel and copying.
#include "core/develop/Develop.h"
#include "gui/editresult/EditResult.h"
#include "gui/login/login.h"
#include "gui/main/CallListModel.h"
#include "gui/main/DetailPanel.h"
#include "support/MainFixture.h"
#include "support/ModalDriver.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

using namespace orvane;
using namespace orvane::test;

// Every test starts from empty counselling tables with result labels in place, adds calls through
// addCall, and builds a MainWindow from the fixture. cleanup fails the test if any window is still
// open.
class tst_main : public QObject {
    Q_OBJECT

    static QString cell(const MainWindow& w, int row, int column)
    {
        // Reads display text through the model, which is what the view's delegates get, not what
        // is painted.
        return w.G21->model()->index(row, column).data().toString();
    }

    static QVariant check(const MainWindow& w, int row)
    {
        // Returns a null QVariant for a call whose done is NULL, which
        // listsTheCounsellorsCallsWithBothFilters uses to find that row.
        return w.G21->model()->index(row, CallListModel::Done).data(Qt::CheckStateRole);
    }

    // A key pressed and let go as the window system delivers it, with its own time.
    static void press(QWidget* target, QKeyCombination key, quint64 timestamp, bool autoRepeat = false)
    {
        // Empty text, so only the key and its modifiers matter to the receiver.
        QKeyEvent down(QEvent::KeyPress, key.key(), key.keyboardModifiers(), QString(), autoRepeat);
        // The timestamps let the window compare the times of successive presses; the shortcuts
        // test spaces its Ctrl+D presses by them.
        down.setTimestamp(timestamp);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), QString(), autoRepeat);
        up.setTimestamp(timestamp + 1);
        QApplication::sendEvent(target, &up);
        // Qt takes the modifiers of the last key press as held: a press without any lets them go.
        QKeyEvent none(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        none.setTimestamp(timestamp + 2);
        QApplication::sendEvent(target, &none);
    }

private slots:
    // counterGroupsTheCount switches the default locale to US English. Resetting it here keeps
    // that from changing date and number text in later tests.
    void init()
    {
        QLocale::setDefault(QLocale::system());
        clearCounselling();
        addResultLabels();
    }

    void cleanup() { verifyNoWindowLeftOpen(); }

    void layoutAndStartingState()
    {
        MainWindow w;
        const TfmMain& m = *w.fmMain;
        QCOMPARE(m.size(), QSize(682, 735));
        QCOMPARE(m.windowTitle(), QStringLiteral("Orvane Viewer"));
        QCOMPARE(w.lbCallTime->text(), QStringLiteral("-"));
        QCOMPARE(w.lbCount->text(), QStringLiteral("-"));
        QVERIFY(w.rbViewUnCheck->isChecked());
        QVERIFY(!w.bnWriteResult->isEnabled());
        QVERIFY(!w.bnDone->isEnabled());
        QVERIFY(!w.Timer1->isActive());
        QCOMPARE(w.G1->height(), 386);
        // Row 11 holds the note before any sort and is taller; detailPanelSortSelectionAndCopies
        // finds the same 84 on the note row after sorting.
        QCOMPARE(w.G1->rowHeight(11), 84);
        QVERIFY(w.G1->isColumnHidden(DetailPanel::FieldName));
        QCOMPARE(w.G1->selectedRow(), -1);
        QCOMPARE(w.G21->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(w.G21->verticalHeader()->defaultSectionSize(), 22);
        QCOMPARE(w.G21->horizontalHeader()->height(), 24);
        QCOMPARE(w.G21->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("전화번호"));
        w.show();
        // The list fills the height left by the bars, the panel and the counter.
        QCOMPARE(w.G21->geometry().bottom() + 1 + 25 + 5, 735);
        QCOMPARE(w.lbCount->height(), 25);
    }

    void listsTheCounsellorsCallsWithBothFilters()
    {
        // Four calls: an open one for C01, a done one, one with NULL done, and an open one for
        // C02. Only the first fits the default filter of open calls for C01.
        const qint64 open = addCall({.number = QStringLiteral("0212345678"), .done = 0});
        addCall({.done = 1});
        const qint64 nullDone = addCall({.done = QVariant()});
        addCall({.ucode = QStringLiteral("C02"), .done = 0});
        MainWindow w;
        QAbstractItemModelTester tester(w.G21->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.show();
        QCOMPARE(w.list().recordCount(), 1); // a NULL done is not "done=0" for the server
        QCOMPARE(w.list().integer(u"Id"), open);
        // Ten digits starting with 02 are shown split as 02-1234-5678.
        QCOMPARE(cell(w, 0, CallListModel::Number), QStringLiteral("02-1234-5678"));
        QVERIFY(w.Timer1->isActive());

        // A switch sends one statement; the button already checked sends none.
        qint64 before = selectCount();
        w.rbViewAll->click();
        QCOMPARE(selectCount() - before, 1);
        // All of C01's calls are listed, done or not; C02's call stays out.
        QCOMPARE(w.list().recordCount(), 3);
        before = selectCount();
        w.rbViewAll->click();
        QCOMPARE(selectCount() - before, 0);

        // NULL done: no box, and the call can still be marked done.
        const int nullRow = [&] {
            for (int row = 0; row < 3; ++row)
                if (check(w, row).isNull())
                    return row;
            return -1;
        }();
        QVERIFY(nullRow >= 0);
        w.G21->selectRow(nullRow);
        QCOMPARE(w.list().integer(u"Id"), nullDone);
        QVERIFY(w.bnDone->isEnabled());
    }

    // The call is done, so only the all filter shows it. Time drops seconds (07:05:09 shows as
    // 07:05). Each '/' of the note becomes CR LF, so "/a/b/c" reads as "\r\na\r\nb\r\nc".
    void gridCellsAndDetailValues()
    {
        addCall({.date = QStringLiteral("2026-03-05"),
                 .time = QStringLiteral("07:05:09"),
                 .number = QStringLiteral("1234"),
                 .result1 = 6,
                 .result2 = 2,
                 .done = 1,
                 .note = QStringLiteral("/a/b/c")});
        MainWindow w;
        w.show();
        w.rbViewAll->click();
        QCOMPARE(cell(w, 0, CallListModel::RowNumber), QStringLiteral("1"));
        QCOMPARE(cell(w, 0, CallListModel::Date), QStringLiteral("5 Mar 2026")); // the C locale's short date
        QCOMPARE(cell(w, 0, CallListModel::Time), QStringLiteral("07:05"));
        QCOMPARE(cell(w, 0, CallListModel::Number), QStringLiteral("1234"));
        QCOMPARE(cell(w, 0, CallListModel::Result1), QStringLiteral("정서지원"));
        QCOMPARE(check(w, 0), QVariant(Qt::Checked));
        // The done box is display only.
        QVERIFY(!(w.G21->model()->flags(w.G21->model()->index(0, CallListModel::Done)) & Qt::ItemIsUserCheckable));

        QCOMPARE(w.detail("mydateTime"), QStringLiteral("2026-03-05 07:05:09"));
        QCOMPARE(w.detail("userName1"), QStringLiteral("C01[김일차]"));
        QCOMPARE(w.detail("userName2"), QStringLiteral("C01[박이차]"));
        QCOMPARE(w.detail("number"), QStringLiteral("1234"));
        QCOMPARE(w.detail("resultStr1"), QStringLiteral("정서지원"));
        QCOMPARE(w.detail("resultStr2"), QStringLiteral("재상담필요")); // labelled from result, not result2
        QCOMPARE(w.detail("note"), QStringLiteral("\r\na\r\nb\r\nc"));
        // A done call can't be marked done again, but its result can still be written.
        QVERIFY(!w.bnDone->isEnabled());
        QVERIFY(w.bnWriteResult->isEnabled());
        QCOMPARE(w.lbCount->text(), QStringLiteral("1/1"));
    }

    // Result item 6 is set to 80 characters, so row 1's Result1 cell is cut short while row 0's
    // fits.
    void currentRowMarkedWithoutFocusAndHintsForCutText()
    {
        addCall({});
        addCall({.result1 = 6});
        exec(counsellingDb(), QStringLiteral("UPDATE result SET item='%1' WHERE Id=6").arg(QString(80, u'긴')));
        MainWindow w;
        w.show();
        QTableView& grid = *w.G21;
        grid.selectRow(1);
        // Focus moves away so the row marking is checked without focus on the list.
        w.bnRefresh->setFocus();
        QVERIFY(!grid.hasFocus());
        // Ctrl+click can take the row out of the selection; it stays the current call.
        grid.selectionModel()->clearSelection();
        // recNo is 1-based: grid row 1 is record 2.
        QCOMPARE(w.list().recNo(), 2);
        const QImage image = grid.viewport()->grab().toImage();
        const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
        // A point in the margin of the number cell, clear of its text.
        const QRect current = grid.visualRect(grid.model()->index(1, CallListModel::RowNumber));
        const QRect other = grid.visualRect(grid.model()->index(0, CallListModel::RowNumber));
        const qreal ratio = image.devicePixelRatio();
        // A point 3 pixels into the cell, scaled by the device pixel ratio; on a 2x screen that is
        // pixel (6, 6) of the image.
        QCOMPARE(image.pixelColor((current.topLeft() + QPoint(3, 3)) * ratio), highlight);
        QVERIFY(image.pixelColor((other.topLeft() + QPoint(3, 3)) * ratio) != highlight);

        // A hint shows the whole text of a cell cut short, and none for one that fits.
        const auto hintAt = [&](int row) {
            const QRect rect = grid.visualRect(grid.model()->index(row, CallListModel::Result1));
            QHelpEvent help(QEvent::ToolTip, rect.center(), grid.viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(grid.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(hintAt(0), QString());
        QCOMPARE(hintAt(1), QString(80, u'긴'));
    }

    // Twelve "/"-prefixed entries split into an empty first line plus twelve, 13 lines in all.
    // With, say, 5 hidden, 9 lines show: the marker line and the newest 8.
    void longNoteShowsItsNewestLines()
    {
        QString note;
        for (int entry = 1; entry <= 12; ++entry)
            note += QStringLiteral("/%1번째 메모").arg(entry);
        addCall({.note = note});
        addCall({.note = QStringLiteral("/짧은 메모")});
        MainWindow w;
        w.show();
        DetailPanel& g1 = *w.G1;
        const NoteLines lines = g1.noteLines();
        QVERIFY2(lines.hidden > 0, qPrintable(lines.shown.join(u'|')));
        QCOMPARE(lines.shown.first(), QStringLiteral("▲ 이전 메모 %1줄").arg(lines.hidden));
        QCOMPARE(lines.shown.last(), QStringLiteral("12번째 메모"));
        QCOMPARE(lines.hidden + lines.shown.size() - 1, 13); // an empty first line, then twelve entries
        // Drawing only: the copy text holds the whole note.
        QCOMPARE(w.detail("note"), QString(note).replace(u'/', QStringLiteral("\r\n")));
        // The whole note in a hint over the cell.
        const int noteRow = w.detailRow(QStringLiteral("note"));
        QVERIFY(noteRow >= 0);
        const QRect cell = g1.visualItemRect(g1.item(noteRow, DetailPanel::Value));
        QHelpEvent help(QEvent::ToolTip, cell.center(), g1.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(g1.viewport(), &help);
        QVERIFY(QToolTip::isVisible());
        // The hint joins lines with \n, while the copy text uses \r\n.
        QCOMPARE(QToolTip::text(), QString(note).replace(u'/', u'\n'));

        w.G21->selectRow(1);
        // A short note hides nothing: its empty first line and its one entry both show.
        QCOMPARE(g1.noteLines().hidden, 0);
        QCOMPARE(g1.noteLines().shown, (QStringList{QString(), QStringLiteral("짧은 메모")}));
    }

    // With no calls, the counter reads 0/0, both record buttons are off and the note is empty.
    // Copy-all still splits into 14 pieces: the heading, twelve labelled lines, and an empty piece
    // after the final CR LF.
    void emptyAnswer()
    {
        MainWindow w;
        w.show();
        QCOMPARE(w.lbCount->text(), QStringLiteral("0/0"));
        QVERIFY(!w.bnWriteResult->isEnabled());
        QVERIFY(!w.bnDone->isEnabled());
        QCOMPARE(w.detail("note"), QString());
        QCOMPARE(w.G21->model()->rowCount(), 0);
        // Copy-all still gives the heading and twelve labelled lines.
        w.bnCopyAll->click();
        const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[1], QStringLiteral("1.상담일시:"));
        QCOMPARE(lines[12], QStringLiteral("12.상담노트:"));
        QCOMPARE(lines[13], QString());
    }

    // Re-runs keep the current call by Id. Deleting ids[0] moves ids[2] from record 3 to record 2,
    // which is grid row 1 and "2/3". Marking ids[2] done drops it from the open filter, so record
    // 1, which is ids[1], becomes current.
    void rerunKeepsTheCurrentCall()
    {
        QList<qint64> ids;
        for (int i = 0; i < 4; ++i)
            ids << addCall({});
        MainWindow w;
        w.show();
        QSignalSpy changes(&w.list(), &CallListQuery::currentChanged);
        w.G21->selectRow(2);
        QCOMPARE(w.list().integer(u"Id"), ids[2]);

        // Nothing moved: the change is raised all the same.
        changes.clear();
        w.bnRefresh->click();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(w.list().recNo(), 3);

        // The call moved up a row.
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(ids[0]));
        w.bnRefresh->click();
        QCOMPARE(w.list().integer(u"Id"), ids[2]);
        QCOMPARE(w.list().recNo(), 2);
        QCOMPARE(w.G21->currentIndex().row(), 1);
        QCOMPARE(w.lbCount->text(), QStringLiteral("2/3"));

        // The call is gone: the first row becomes current.
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(ids[2]));
        w.bnRefresh->click();
        QCOMPARE(w.list().recNo(), 1);
        QCOMPARE(w.list().integer(u"Id"), ids[1]);
    }

    // The timer is stopped so no automatic re-read adds to selectCount.
    void shortcuts()
    {
        const qint64 first = addCall({.note = QStringLiteral("/첫 메모")});
        const qint64 second = addCall({});
        addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        ModalDriver driver;

        // F5 re-reads the list.
        qint64 before = selectCount();
        press(w.G21, Qt::Key_F5, 1000);
        QCOMPARE(selectCount() - before, 1);

        // Ctrl+C in the call list copies nothing; in the panel, the selected value.
        QGuiApplication::clipboard()->setText(QStringLiteral("그대로"));
        press(w.G21, Qt::ControlModifier | Qt::Key_C, 1100);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("그대로"));
        const int noteRow = w.detailRow(QStringLiteral("note"));
        QVERIFY(noteRow >= 0);
        w.G1->selectRow(noteRow);
        press(w.G1, Qt::ControlModifier | Qt::Key_C, 1200);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\r\n첫 메모"));
        // Ctrl+Shift+C copies everything, as the button does.
        press(w.G21, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_C, 1300);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Orvane Viewer ")));

        // Enter in the list opens the result dialog for the current call.
        bool dialogShown = false;
        // Cancels the result dialog as soon as it opens, so the modal loop started by Return ends.
        driver.onModal = [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<TfmEditResult*>(modal)) {
                dialogShown = true;
                ResultDialog(*dialog).bnCancel->click();
            }
        };
        press(w.G21, Qt::Key_Return, 1400);
        QVERIFY(dialogShown);

        // Ctrl+D marks the current call done, once for a held key or a quick repeat.
        press(w.G21, Qt::ControlModifier | Qt::Key_D, 5000);
        QCOMPARE(stored(first, "done"), QStringLiteral("1"));
        QCOMPARE(w.list().integer(u"Id"), second);
        press(w.G21, Qt::ControlModifier | Qt::Key_D, 5030, true);
        press(w.G21, Qt::ControlModifier | Qt::Key_D, 5100);
        QCOMPARE(stored(second, "done"), QStringLiteral("0"));
        press(w.G21, Qt::ControlModifier | Qt::Key_D, 7000);
        QCOMPARE(stored(second, "done"), QStringLiteral("1"));
        QCOMPARE(driver.messages().size(), 0);
        // The extra press at the end of each press() left no modifier held.
        QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    }

    // Walks each window's accessibility tree breadth first. Controls a person acts on or reads
    // must have a non-empty name, and their children are not visited.
    void accessibleNames()
    {
        addCall({});
        MainWindow w;
        w.show();
        SignInContext context;
        TfmLogin login(context);
        login.show();
        const ResultDialog dialog = w.dialog();
        dialog->show();
        // Every control a person can act on or read has a name a screen reader says.
        for (QWidget* window : {static_cast<QWidget*>(w.fmMain.get()), static_cast<QWidget*>(&login),
                                static_cast<QWidget*>(dialog.form)}) {
            QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(window)};
            while (!pending.isEmpty()) {
                QAccessibleInterface* node = pending.takeFirst();
                QVERIFY(node);
                switch (node->role()) {
                case QAccessible::Button:
                case QAccessible::CheckBox:
                case QAccessible::RadioButton:
                case QAccessible::EditableText:
                case QAccessible::Table:
                    QVERIFY2(!node->text(QAccessible::Name).isEmpty(),
                             qPrintable(node->object() ? node->object()->objectName() : QStringLiteral("?")));
                    continue; // a table's cells speak for themselves
                default:
                    break;
                }
                for (int i = 0; i < node->childCount(); ++i)
                    pending << node->child(i);
            }
        }
        // Looks up the accessible name of a single object.
        const auto name = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        QCOMPARE(name(w.G1), QStringLiteral("상세내역"));
        QCOMPARE(name(w.G21), QStringLiteral("분배자료"));
        QCOMPARE(name(w.lbCallTime), QStringLiteral("자동 새로고침까지 남은 시간(초)"));
        QCOMPARE(name(w.lbCount), QStringLiteral("현재 위치 / 전체 건수"));
        QCOMPARE(name(dialog.mmNote), QStringLiteral("상담노트"));
        QCOMPARE(name(LoginControls(login).etPhone), QStringLiteral("휴대폰번호"));
        QCOMPARE(name(dialog.bn1), QStringLiteral("완료")); // labelled from result2
        dialog->hide();
    }

    // The timer is stopped so only the explicit refreshes re-read.
    void newCallsAreMarkedUntilTheyBecomeCurrent()
    {
        const qint64 first = addCall({});
        addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        const auto marked = [&] {
            QList<int> rows;
            for (int row = 0; row < w.G21->model()->rowCount(); ++row)
                if (w.G21->model()->index(row, CallListModel::Number).data(CallListModel::NewCallRole).toBool())
                    rows << row;
            return rows;
        };
        // After two calls are added and the list refreshed, rows 2 and 3 are marked. Selecting row
        // 2 clears its mark, and switching the filter clears them all.
        QCOMPARE(marked(), QList<int>()); // the first list marks nothing
        addCall({});
        addCall({});
        w.bnRefresh->click();
        QCOMPARE(marked(), (QList<int>{2, 3}));
        QCOMPARE(w.list().integer(u"Id"), first); // the current call stays
        // Every cell of the row is marked, and the mark survives a re-run.
        QVERIFY(w.G21->model()->index(2, CallListModel::RowNumber).data(CallListModel::NewCallRole).toBool());
        w.bnRefresh->click();
        QCOMPARE(marked(), (QList<int>{2, 3}));
        w.G21->selectRow(2);
        QCOMPARE(marked(), QList<int>{3});
        // Opening the list again clears the marks.
        w.rbViewAll->click();
        QCOMPARE(marked(), QList<int>());
    }

    // The filter switch moves the current call from record 3 to record 1 and shows "1/3".
    void filterSwitchStartsAtTheFirstRow()
    {
        for (int i = 0; i < 3; ++i)
            addCall({});
        MainWindow w;
        w.show();
        w.G21->selectRow(2);
        QCOMPARE(w.list().recNo(), 3);
        w.rbViewAll->click();
        QCOMPARE(w.list().recNo(), 1);
        QCOMPARE(w.G21->currentIndex().row(), 0);
        QCOMPARE(w.lbCount->text(), QStringLiteral("1/3"));
    }

    void rerunKeepsTheGridsPlace()
    {
        // seq_1_to_300 is a MariaDB sequence table, so this inserts 300 open calls for C01.
        exec(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,done) SELECT 'C01',0 FROM seq_1_to_300"));
        MainWindow w;
        w.show();
        w.Timer1->stop();
        QTableView& grid = *w.G21;
        const auto firstVisible = [&] { return grid.rowAt(0); };
        // A counsellor browses away from the current call.
        grid.selectRow(250);
        grid.scrollToTop();
        QCOMPARE(firstVisible(), 0);
        // The minute's re-read keeps the place, also when the call moved up.
        for (int tick = 0; tick < 60; ++tick)
            w.fmMain->Timer1Timer();
        QCOMPARE(firstVisible(), 0);
        const qint64 current = w.list().integer(u"Id");
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id<%1 ORDER BY Id LIMIT 10").arg(current));
        w.bnRefresh->click();
        QCOMPARE(w.list().integer(u"Id"), current);
        QCOMPARE(w.list().recNo(), 241);
        QCOMPARE(firstVisible(), 0);
        // The current call leaving the list brings the new current row into view.
        grid.scrollTo(grid.model()->index(200, 0), QAbstractItemView::PositionAtTop);
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(current));
        w.bnRefresh->click();
        QCOMPARE(w.list().recNo(), 1);
        QCOMPARE(firstVisible(), 0);
        // So does choosing the other filter.
        grid.scrollTo(grid.model()->index(200, 0), QAbstractItemView::PositionAtTop);
        w.rbViewAll->click();
        QCOMPARE(firstVisible(), 0);
    }

    // Fifty-nine hand-driven ticks show 59 down to 01, two digits each, and send no statement.
    void countdown()
    {
        addCall({});
        MainWindow w;
        w.show();
        TfmMain& m = *w.fmMain;
        w.Timer1->stop(); // the ticks are driven by hand
        QStringList labels;
        qint64 before = selectCount();
        for (int tick = 0; tick < 59; ++tick) {
            w.fmMain->Timer1Timer();
            labels << w.lbCallTime->text();
        }
        QCOMPARE(labels.first(), QStringLiteral("59"));
        QCOMPARE(labels.last(), QStringLiteral("01"));
        QCOMPARE(selectCount() - before, 0);
        // The refresh button does not touch the countdown.
        w.bnRefresh->click();
        QCOMPARE(w.fmMain->countdown(), 1);
        before = selectCount();
        w.fmMain->Timer1Timer();
        QCOMPARE(w.lbCallTime->text(), QStringLiteral("00"));
        QCOMPARE(selectCount() - before, 1);
        QCOMPARE(w.fmMain->countdown(), 60);
        QVERIFY(w.Timer1->isActive()); // on again for the next tick
        w.fmMain->Timer1Timer();
        QCOMPARE(w.lbCallTime->text(), QStringLiteral("59"));
        m.close();
        QVERIFY(!w.Timer1->isActive()); // closing stops it
    }

    // After 59 ticks the admit table is moved away, so the 60th tick's re-read fails.
    void failedAutomaticRerunStartsAgainWithOneBox()
    {
        addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        for (int tick = 0; tick < 59; ++tick)
            w.fmMain->Timer1Timer();
        ServerChange away = tableAway(QStringLiteral("admit"));
        ModalDriver driver;
        bool timerOnUnderTheBox = false;
        int countdownUnderTheBox = 0;
        // While the box is up, the timer is on and a further full minute of ticks fails again
        // without a second box; the countdown is back at 60 afterwards.
        driver.onMessage = [&](const ModalDriver::Message&) {
            timerOnUnderTheBox = w.Timer1->isActive();
            // Another minute passes under the box and fails again: no second box.
            for (int tick = 0; tick < 60; ++tick)
                w.fmMain->Timer1Timer();
            countdownUnderTheBox = w.fmMain->countdown();
        };
        w.fmMain->Timer1Timer();
        QCOMPARE(w.fmMain->countdown(), 60);
        QTRY_COMPARE(driver.messages().size(), 1);
        // The short wait lets anything queued behind the box run before the table is restored.
        QTest::qWait(50);
        away.undo();
        QCOMPARE(driver.messages().size(), 1);
        QVERIFY2(driver.messages().first().text.contains(QStringLiteral("admit")),
                 qPrintable(driver.texts().join('|')));
        QVERIFY(timerOnUnderTheBox);
        QCOMPARE(countdownUnderTheBox, 60);
    }

    // Against an unreachable host the window shows one connect error and starts nothing: no timer,
    // dashes in both labels, no list. A refresh then reports an empty list without asking the
    // server.
    void failedConnectRunsNothing()
    {
        addCall({});
        MainWindow w(kUnreachableHost);
        ModalDriver driver;
        w.show();
        QCOMPARE(driver.texts(), QStringList{"서버접속에러"});
        QVERIFY(!w.Timer1->isActive());
        QCOMPARE(w.lbCallTime->text(), QStringLiteral("-"));
        QCOMPARE(w.lbCount->text(), QStringLiteral("-"));
        QVERIFY(!w.bnWriteResult->isEnabled());
        QVERIFY(!w.list().isOpen());
        // A re-run with no statement composed asks nothing of the server.
        w.bnRefresh->click();
        QCOMPARE(driver.texts().last(), QStringLiteral("조회된 목록이 없습니다."));
    }

    // With the table gone, switching back to the open filter shows the composed statement as the
    // message. It also clears every trace of the last call while the countdown goes on.
    void failedListShowsItsStatementAndNoList()
    {
        addCall({.done = 1});
        addCall({});
        MainWindow w;
        w.show();
        w.rbViewAll->click();
        w.G21->selectRow(1);
        QVERIFY(w.bnWriteResult->isEnabled());
        QVERIFY(w.bnDone->isEnabled());
        ServerChange away = tableAway(QStringLiteral("admit"));
        ModalDriver driver;
        w.rbViewUnCheck->click();
        away.undo();
        QCOMPARE(driver.texts().size(), 1);
        QVERIFY(driver.texts().first().startsWith(QStringLiteral("SELECT *,CONCAT(date")));
        QVERIFY(driver.texts().first().endsWith(QStringLiteral("WHERE uCode='C01' AND done=0;")));
        // Nothing of the last call stays on screen; the countdown goes on.
        QVERIFY(!w.list().isOpen());
        QCOMPARE(w.G21->model()->rowCount(), 0);
        QVERIFY(!w.bnWriteResult->isEnabled());
        QVERIFY(!w.bnDone->isEnabled());
        QCOMPARE(w.lbCount->text(), QStringLiteral("-"));
        QCOMPARE(w.detail("infor1"), QString());
        QVERIFY(w.Timer1->isActive());
        // The next re-run runs the composed statement afresh.
        w.bnRefresh->click();
        QVERIFY(w.list().isOpen());
        QCOMPARE(w.lbCount->text(), QStringLiteral("1/1"));
        QCOMPARE(driver.texts().size(), 1);
    }

    // The first box comes from the refresh that finds the connection lost. The second shows the
    // all filter's statement, which has no done condition.
    void filterSwitchedWhileTheServerIsDownTakesTheNewStatement()
    {
        addCall({.done = 1});
        addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        ModalDriver driver;
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        w.bnRefresh->click(); // the lost connection is noticed
        w.rbViewAll->click();
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
        // The message shows the statement of the filter now checked, and no
        // list of the old filter stays on screen.
        QCOMPARE(driver.texts().size(), 2);
        QVERIFY2(driver.texts().last().endsWith(QStringLiteral("FROM admit A WHERE uCode='C01';")),
                 qPrintable(driver.texts().last()));
        QVERIFY(!w.list().isOpen());
        QCOMPARE(w.lbCount->text(), QStringLiteral("-"));
        // The server is back: the next re-read runs the new filter's statement.
        w.bnRefresh->click();
        QCOMPARE(driver.texts().size(), 2);
        QCOMPARE(w.list().recordCount(), 2);
        QVERIFY(!w.list().statement().text.contains(QStringLiteral("done=0")));
    }

    // A failed re-run keeps the three rows, the current row 2 and its single selected row.
    void failedRerunLeavesTheListAsItWas()
    {
        for (int i = 0; i < 3; ++i)
            addCall({});
        MainWindow w;
        w.show();
        w.G21->selectRow(2);
        ServerChange away = tableAway(QStringLiteral("admit"));
        ModalDriver driver;
        w.bnRefresh->click();
        away.undo();
        QCOMPARE(driver.messages().size(), 1);
        QCOMPARE(w.list().recNo(), 3);
        QCOMPARE(w.G21->model()->rowCount(), 3);
        QCOMPARE(w.G21->currentIndex().row(), 2);
        QCOMPARE(w.G21->selectionModel()->selectedRows().size(), 1);
    }

    // After a restart, two refreshes raise at most one box and then list the call again as 1/1.
    void survivesAServerRestart()
    {
        addCall({});
        MainWindow w;
        w.show();
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
        ModalDriver driver;
        w.bnRefresh->click();
        w.bnRefresh->click();
        QVERIFY2(driver.messages().size() <= 1, qPrintable(driver.texts().join('|')));
        QCOMPARE(w.lbCount->text(), QStringLiteral("1/1"));
    }

    // Under US English the total is grouped and the position is not, so 1234 of 1234 reads
    // "1234/1,234".
    void counterGroupsTheCount()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        exec(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,done) SELECT 'C01',0 FROM seq_1_to_1234"));
        MainWindow w;
        w.show();
        QCOMPARE(w.list().recordCount(), 1234);
        w.G21->selectRow(1233);
        QCOMPARE(w.lbCount->text(), QStringLiteral("1234/1,234"));
    }

    void detailPanelSortSelectionAndCopies()
    {
        const qint64 first = addCall({.note = QStringLiteral("/첫 통화/재연락 요청")});
        addCall({.number = QStringLiteral("0311234567"), .note = QVariant()});
        MainWindow w;
        w.show();
        DetailPanel& g1 = *w.G1;

        ModalDriver driver;
        // With no panel row selected, copy-line only shows a message.
        w.bnCopyLine->click();
        QCOMPARE(driver.texts(), QStringList{"먼저 자료를 선택하세요."});

        // Sorting by label moves rows whole, by character codes.
        g1.horizontalHeader()->sectionClicked(DetailPanel::Label);
        QStringList labels;
        for (int row = 0; row < g1.rowCount(); ++row)
            labels << g1.labelAt(row);
        QCOMPARE(labels.mid(0, 5),
                 (QStringList{"1.상담일시", "10.1차상담", "11.2차상담", "12.상담노트", "2.1차상담원"}));
        QCOMPARE(g1.fieldAt(3), QStringLiteral("note"));
        QCOMPARE(g1.rowHeight(3), 84);
        QCOMPARE(g1.valueAt(3), QStringLiteral("\r\n첫 통화\r\n재연락 요청"));
        // The cell shows \n line breaks, while valueAt keeps the CR LF form used for copies.
        QCOMPARE(g1.item(3, DetailPanel::Value)->text(), QStringLiteral("\n첫 통화\n재연락 요청"));

        // Copy-all lists the rows as shown, with CR LF and a dated heading.
        const QString dateBefore = GetLDate5Str(0);
        const QString timeBefore = GetTime5Str();
        w.bnCopyAll->click();
        const QString timeAfter = GetTime5Str();
        const QString all = QGuiApplication::clipboard()->text();
        const QString body = QStringLiteral(
            "1.상담일시:2026-12-01 09:30:00\r\n10.1차상담:단순문의\r\n11.2차상담:\r\n"
            "12.상담노트:\r\n첫 통화\r\n재연락 요청\r\n2.1차상담원:C01[김일차]\r\n3.2차상담원:C01[박이차]\r\n"
            "4.전화번호:01012345678\r\n5.정보1:여/30대\r\n6.정보2:서울\r\n7.정보3:가족 문제\r\n8.정보4:\r\n"
            "9.상담횟수:1\r\n");
        const auto expected = [&](const QString& time) {
            return QStringLiteral("Orvane Viewer ") + dateBefore + u' ' + time + QStringLiteral("\r\n") + body;
        };
        QVERIFY2(all == expected(timeBefore) || all == expected(timeAfter), qPrintable(all));

        // A second click reverses the order.
        g1.horizontalHeader()->sectionClicked(DetailPanel::Label);
        QCOMPARE(g1.labelAt(0), QStringLiteral("9.상담횟수"));
        QCOMPARE(g1.labelAt(11), QStringLiteral("1.상담일시"));
        QCOMPARE(g1.fieldAt(8), QStringLiteral("note"));
        QCOMPARE(g1.rowHeight(8), 84);
        g1.horizontalHeader()->sectionClicked(DetailPanel::Label);
        QCOMPARE(g1.fieldAt(3), QStringLiteral("note"));

        // A selected row stays selected through record changes; copy-line copies its value.
        g1.selectRow(3);
        w.bnCopyLine->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\r\n첫 통화\r\n재연락 요청"));
        QCOMPARE(w.list().integer(u"Id"), first);
        w.G21->selectRow(1);
        QCOMPARE(g1.selectedRow(), 3);
        w.bnCopyLine->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString()); // a NULL note
        QCOMPARE(driver.messages().size(), 1);
    }
};

QTEST_MAIN(tst_main)
#include "tst_main.moc"
