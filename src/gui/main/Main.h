#pragma once

#include "core/calls/CallWriter.h"
#include "core/calls/KeptEntries.h"
#include "core/data/Connection.h"
#include "core/data/SqlQuery.h"
#include "gui/main/WriteMessages.h"

#include <QWidget>

#include <memory>

class QLabel;
class QRadioButton;
class QTimer;
class QToolButton;

namespace orvane {

struct SignInContext;
class CallListModel;
class CallListQuery;
class CallListView;
class Countdown;
class ClickGate;
class DetailPanel;
class ResultForm;
class WindowCloser;

// The main window: the counsellor's call list, re-read every 60 seconds, and
// the current call's details. It lays out its controls and wires them to the
// classes that do the work: the list query owns the calls and the current
// record, CallWriter the record updates, the detail panel the copy texts.
class TfmMain final : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(const SignInContext& context, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The one-second tick of Timer1: the countdown, and at zero the re-run.
    void Timer1Timer();
    // Seconds to the next automatic re-run.
    // A window message from another program (the close request).
    void WndUserMsg(quint32 message, quint64 wParam);

    [[nodiscard]] const CallListQuery& list() const { return *Q1; }
    [[nodiscard]] int countdown() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The window's keys: F5, Ctrl+Shift+C, Ctrl+D.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildDetailBar();
    QWidget* buildListBar();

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
    // The result dialog for CallWriter, offering a kept entry.
    CallWriter::Answer askResult(const std::optional<CallWriter::Offer>& offered);
    // What became of a write: a box, or the standard error box (thrown).
    static void showOutcome(const WriteOutcome& outcome, WriteKind kind);

    // Runs the list statement again, keeping the current call.
    void rerunList();

    const SignInContext& m_context;
    Connection C1;
    CallListQuery* Q1;
    SqlQuery Q1_Temp{C1};
    KeptEntries m_kept;
    CallWriter m_writer;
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
    CallListView* G21;
    QLabel* lbCount;
    QTimer* Timer1;
    ResultForm* fmEditResult;
    ClickGate* m_clickGate;

    Countdown* m_countdown;
    bool m_shown = false;
    bool m_closeRequested = false;
    // The close request: ends open dialogs and boxes, then the window.
    WindowCloser* m_closer;
};

} // namespace orvane
