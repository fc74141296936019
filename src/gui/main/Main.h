#pragma once

#include "core/calls/CallUpdates.h"
#include "core/data/Connection.h"
#include "core/data/SqlQuery.h"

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
    // After a write: a call that no longer exists is reported.
    void reportOutcome(CallUpdates::Outcome outcome, qint64 id);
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

    int m_countdown = 0;
    bool m_shown = false;
    bool m_countdownErrorOpen = false;
    // A close request that waits for the open dialogs to be answered.
    QTimer* m_closeWhenAnswered;
};

} // namespace orvane
