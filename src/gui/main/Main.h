#pragma once

#include "core/calls/CallUpdates.h"
#include "core/data/Connection.h"
#include "core/data/SqlQuery.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;

namespace orvane {

struct SignInContext;
class CallListModel;
class CallListQuery;
class ClickGate;
class DetailPanel;
class TfmEditResult;

// The main window: the counsellor's call list, re-read every 60 seconds, and
// the current call's details. It lays out its controls and wires them to the
// classes that do the work: the list query owns the calls and the current
// record, CallUpdates the record updates, the detail panel the copy texts.
class TfmMain final : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(const SignInContext& context, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The one-second tick of Timer1: the countdown, and at zero the re-run.
    void Timer1Timer();
    // A window message from another program (the close request).
    void WndUserMsg(quint32 message, quint64 wParam);

    [[nodiscard]] const CallListQuery& list() const { return *Q1; }
    [[nodiscard]] int countdown() const noexcept { return m_countdown; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The window's keys: F5, Ctrl+Shift+C, Ctrl+D.
    void keyPressEvent(QKeyEvent* event) override;
    // The lists' own keys: Enter and Ctrl+C in the call list, Ctrl+C in the panel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDetailBar();
    QWidget* buildListBar();
    QTableView* buildCallList();

    void FormShow();
    void FormClose();
    void Query();
    void QueryResult();
    void rbViewClick();
    void bnRefreshClick();
    void S1DataChange();
    void bnCopyAllClick();
    void bnCopyLineClick();
    void bnWriteResultClick();
    void bnDoneClick();

    // Runs the list statement again, keeping the current call.
    void rerunList();
    void showCountdownError(const QString& text);
    // A kept result whose call no longer exists: shown, put on the clipboard
    // and dropped.
    void reportGoneKeptResult(qint64 id);
    // Those whose call a list of all records lacks.
    void reportGoneKeptResults();
    // A kept results' file that was moved aside or could not be written.
    void reportKeptFile();
    // The close request: ends what is open, then closes the window.
    void closeWhenUnwound();
    // The grid's current row and scroll position follow the current record.
    void followCurrentRecord();

    const SignInContext& m_context;
    Connection C1;
    CallListQuery* Q1;
    SqlQuery Q1_Temp{C1};
    CallUpdates m_updates;
    CallListModel* m_model;

    QLabel* lbCallTime;
    QToolButton* bnRefresh;
    QToolButton* bnCopyLine;
    QToolButton* bnCopyAll;
    DetailPanel* G1;
    QRadioButton* rbViewUnCheck;
    QRadioButton* rbViewAll;
    QToolButton* bnWriteResult;
    QToolButton* bnDone;
    QTableView* G21;
    QLabel* lbCount;
    QTimer* Timer1;
    TfmEditResult* fmEditResult;
    ClickGate* m_clickGate;

    int m_countdown = 0;
    bool m_shown = false;
    bool m_countdownErrorOpen = false;
    bool m_closeRequested = false;
    // The grid's first visible row before the list was replaced.
    int m_topRowBeforeReset = -1;
    // Ends open dialogs and boxes one by one until the window can close.
    QTimer* m_closer;
    // Kept results whose "call gone" box is open.
    QSet<qint64> m_reportingGone;
};

} // namespace orvane
