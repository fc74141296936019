#pragma once

#include "data/Command.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "editresult/EditResult.h"

#include <QHash>

#include <functional>
#include <QTimer>
#include <QWidget>

class QLabel;
class QRadioButton;
class QTableView;
class QToolButton;

namespace orvane {

struct SignInContext;
class CallListDelegate;
class CallListModel;
class CallListQuery;
class DetailPanel;

// The main window: the counsellor's call list, re-read every 60 seconds, and
// the current call's details.
class TfmMain final : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(const SignInContext& context, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The result entry dialog, made after this window.
    void setEditResult(TfmEditResult* dialog) { fmEditResult = dialog; }

    // Controls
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
    QTimer Timer1;

    // Handlers
    void FormShow();
    void FormClose();
    void Query();
    void QueryResult();
    void rbViewClick();
    void bnRefreshClick();
    void Timer1Timer();
    void S1DataChange();
    void bnCopyAllClick();
    void bnCopyLineClick();
    void WndUserMsg(quint32 message, quint64 wParam);
    void bnWriteResultClick();
    void bnDoneClick();

    // Runs the list statement again, keeping the current call.
    void rerunList();

    [[nodiscard]] const CallListQuery& list() const { return *Q1; }
    [[nodiscard]] int countdown() const noexcept { return m_countdown; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildDetailBar();
    QWidget* buildListBar();
    void buildCallList();
    void showCountdownError(const QString& text);
    // Runs an update of call `id`, then re-reads the list whatever happened;
    // only then is a failure of the update shown (a failure of the re-read
    // wins). A kept entry for the call is dropped once it is written.
    void writeThenRerun(const std::function<Statement()>& compose, qint64 id, bool writesKeptEntry);
    // The grid's current row and scroll position follow the current record.
    void followCurrentRecord();

    const SignInContext& m_context;
    TfmEditResult* fmEditResult = nullptr;
    Connection C1;
    CallListQuery* Q1;
    orvane::Query Q1_Temp{C1};
    Command MyCmd1{C1};
    // Entries whose write failed, by call Id, until written or cancelled.
    QHash<qint64, TfmEditResult::Entry> m_keptEntries;
    CallListModel* m_model;
    CallListDelegate* m_delegate;
    int m_countdown = 0;
    bool m_shown = false;
    bool m_countdownErrorOpen = false;
    // A close request that waits for the open dialogs to be answered.
    QTimer m_closeWhenAnswered;
};

// "%d/%s" of the counter: the count grouped by the locale, kept to 8
// significant digits (nine digits and more come out in scientific notation).
[[nodiscard]] QString formatRecordCount(int count, const QLocale& locale);

} // namespace orvane
