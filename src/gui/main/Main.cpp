/*
 * Builds the counsellor's main window and wires its controls to the call list query Q1, the result
 * writer m_writer and the detail panel G1. The constructor lays out two title bars around the
 * detail panel and the list view. It connects signals so that each change of Q1's current record
 * refreshes the panel, the two write buttons and the count label. FormShow runs once, on the first
 * show: it reports the kept-entry file, connects C1, loads the result captions, opens the list and
 * starts the countdown. Slots are wrapped in handler or runHandler. Write results come back
 * through showOutcome. A close request from another program sets m_closeRequested, so the result
 * dialog answers Closing while WindowCloser unwinds the modal loops.
 */
#include "gui/main/Main.h"

#include "core/calls/CallListQuery.h"
#include "core/data/ConnectionProfile.h"
#include "core/data/Statements.h"
#include "core/develop/Develop.h"
#include "core/platform/UserFolders.h"
#include "core/settings/ProgramFiles.h"
#include "gui/Fonts.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "gui/ResultForm.h"
#include "gui/main/CallListModel.h"
#include "gui/main/CallListView.h"
#include "gui/main/ClickGate.h"
#include "gui/main/Countdown.h"
#include "gui/main/DetailPanel.h"
#include "gui/SignInContext.h"
#include "gui/main/WriteMessages.h"
#include "gui/main/WindowCloser.h"
#include "gui/platform/CloseRequest.h"
#include "gui/platform/WindowMessages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

// One height for both title bars, every bar button and the radio buttons' geometry.
constexpr int kBarHeight = 32;

// Local shorthand that fixes the button height to kBarHeight, so callers give only the width.
QToolButton* barButton(const QString& text, const QString& name, QStyle::StandardPixmap glyph, int width,
                       QWidget* parent)
{
    return orvane::barButton(text, name, glyph, QSize(width, kBarHeight), parent);
}

} // namespace

// Members are built in the header's declaration order: C1 before Q1 and Q1_Temp, which take it,
// and m_kept before m_writer, which takes C1, *Q1 and m_kept. Reordering those fields would hand
// these objects members that are not yet constructed.
TfmMain::TfmMain(const SignInContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), Q1(new CallListQuery(C1, this)),
      // The kept results lie beside the settings file, in the working folder.
      m_kept(context.CurDir, platform::userStateFolder(), keptFileNameFor(QCoreApplication::applicationFilePath()),
             context.MyHost, context.MyUCode),
      m_writer(C1, *Q1, m_kept), m_model(new CallListModel(*Q1, this))
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Orvane Viewer"));
    setProgramIcon(this);
    setFont(koreanFont(9));
    QPalette palette = this->palette();
    // The window background takes the palette's Light colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Light));
    setPalette(palette);
    resize(682, 735);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 5);
    layout->setSpacing(0);
    // Top to bottom: detail bar, detail panel, list bar, list (stretch 1, so it takes the spare
    // height), then the count label.
    layout->addWidget(buildDetailBar());
    G1 = new DetailPanel(this);
    G1->FormCreate();
    layout->addWidget(G1);
    layout->addWidget(buildListBar());
    G21 = new CallListView(m_model, this);
    layout->addWidget(G21, 1);
    lbCount = infoLabel(QStringLiteral("lbCount"), this);
    lbCount->setFixedHeight(25);
    layout->addWidget(lbCount);

    // One result dialog for the window's life: QueryResult fills its captions and each askResult
    // reuses it.
    fmEditResult = newResultForm(this);
    m_clickGate = new ClickGate(this);
    // The flag given here is the one passed to take below: true pairs bnDone with Ctrl+D, false
    // pairs bnWriteResult with Enter.
    m_clickGate->watch(bnDone, true);
    m_clickGate->watch(bnWriteResult, false);

    // Names a screen reader says where a control shows no words of its own.
    G1->setAccessibleName(QStringLiteral("상세내역"));
    G21->setAccessibleName(QStringLiteral("분배자료"));
    lbCallTime->setAccessibleName(QStringLiteral("자동 새로고침까지 남은 시간(초)"));
    lbCount->setAccessibleName(QStringLiteral("현재 위치 / 전체 건수"));

    // At zero the countdown runs rerunList. Timer1 is the countdown's own timer, and Timer1Timer
    // forwards each timeout to tick.
    m_countdown = new Countdown(this, lbCallTime, [this] { rerunList(); });
    Timer1 = m_countdown->timer();
    m_closer = new WindowCloser(this);

    connect(Timer1, &QTimer::timeout, this, handler(this, &TfmMain::Timer1Timer));
    // Two slots on the same signal: the first refreshes the panel, buttons and count; the second
    // moves the grid's selection to the current record.
    connect(Q1, &CallListQuery::currentChanged, this, handler(this, &TfmMain::S1DataChange));
    connect(Q1, &CallListQuery::currentChanged, this, [this] { G21->follow(Q1->recNo(), Q1->rerunKeptCurrent()); });
    connect(bnRefresh, &QToolButton::clicked, this, handler(this, &TfmMain::bnRefreshClick));
    connect(bnCopyAll, &QToolButton::clicked, this, handler(this, &TfmMain::bnCopyAllClick));
    connect(bnCopyLine, &QToolButton::clicked, this, handler(this, &TfmMain::bnCopyLineClick));
    connect(bnWriteResult, &QToolButton::clicked, this, handler(this, &TfmMain::bnWriteResultClick));
    connect(bnDone, &QToolButton::clicked, this, handler(this, &TfmMain::bnDoneClick));
    // Enter in the list as a click on 결과입력, Ctrl+C in the panel as one on 선택행복사.
    connect(G21, &CallListView::enterPressed, this, [this](QKeyEvent* key) {
        // The button is enabled only while a record is current (see S1DataChange), so Enter on an
        // empty list does nothing.
        if (bnWriteResult->isEnabled() && m_clickGate->take(key, false))
            runHandler([this] { bnWriteResultClick(); });
    });
    connect(G1, &DetailPanel::copyPressed, this, handler(this, &TfmMain::bnCopyLineClick));
    // Both buttons signal a toggle; only the one becoming checked runs the list.
    for (QRadioButton* button : {rbViewUnCheck, rbViewAll}) {
        // The two buttons share one parent, so one switch emits toggled on both; filtering on
        // checked runs Query once.
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                runHandler([this] { rbViewClick(); });
        });
    }
    // A row chosen in the grid becomes the current record.
    connect(G21->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Grid rows count from 0 and Q1's record numbers from 1, where 0 means no record: row 0
        // becomes record 1.
        if (current.isValid())
            runHandler([&] { Q1->setRecNo(current.row() + 1); });
    });
    // Every new list, all records shown, tells which kept results lost their call.
    connect(Q1, &CallListQuery::reset, this, [this] {
        // Only the full list is checked, because an unfinished-only list leaves out finished
        // calls. A call missing from that list may still exist.
        if (Q1->isOpen() && rbViewAll->isChecked())
            QTimer::singleShot(0, this, [this] {
                if (rbViewAll->isChecked())
                    runHandler([this] {
                        for (const WriteOutcome& settled : m_writer.settleUnlisted(*Q1))
                            showOutcome(settled, WriteKind::Result);
                    });
            });
        // New calls while the counsellor works elsewhere: the desktop's own
        // way of asking for attention (the taskbar entry flashes), nothing more.
        if (Q1->newCallsAdded() > 0 && !isActiveWindow())
            QApplication::alert(this);
    });
    // Each window message sent to the close-request class reaches WndUserMsg inside runHandler.
    new platform::WindowMessages(this, closerequest::kWindowClass, [this](quint32 message, quint64 wParam) {
        runHandler([=, this] { WndUserMsg(message, wParam); });
    });
}

TfmMain::~TfmMain() = default;

QWidget* TfmMain::buildDetailBar()
{
    auto* bar = new QWidget(this);
    QHBoxLayout* row = barRow(bar, kBarHeight);
    row->addWidget(barTitle(QStringLiteral("상세내역"), QStyle::SP_FileDialogDetailedView, bar));
    lbCallTime = infoLabel(QStringLiteral("lbCallTime"), bar);
    // Stretch factor 1 lets the countdown label take the free width, pushing the three buttons to
    // the right edge.
    row->addWidget(lbCallTime, 1);
    bnRefresh = barButton(QStringLiteral("다시보기"), QStringLiteral("bnRefresh"), QStyle::SP_BrowserReload, 85, bar);
    bnCopyLine =
        barButton(QStringLiteral("선택행복사"), QStringLiteral("bnCopyLine"), QStyle::SP_FileLinkIcon, 80, bar);
    bnCopyAll = barButton(QStringLiteral("전자료복사"), QStringLiteral("bnCopyAll"), QStyle::SP_FileIcon, 80, bar);
    row->addWidget(bnRefresh);
    row->addWidget(bnCopyLine);
    row->addWidget(bnCopyAll);
    return bar;
}

QWidget* TfmMain::buildListBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnCallTitle"));
    QHBoxLayout* row = barRow(bar, kBarHeight);
    row->addWidget(barTitle(QStringLiteral("분배자료"), QStyle::SP_FileDialogListView, bar));
    row->addSpacing(5);

    // The two radio buttons are placed by fixed geometry inside a 190-pixel box: 0–98 and 98–190.
    auto* filter = new QWidget(bar);
    filter->setFixedWidth(190);
    rbViewUnCheck = new QRadioButton(QStringLiteral("미처리만 보기"), filter);
    rbViewUnCheck->setObjectName(QStringLiteral("rbViewUnCheck"));
    rbViewUnCheck->setGeometry(0, 0, 98, kBarHeight);
    // Checked before the constructor connects toggled, so this does not run Query; the first list
    // is unfinished-only.
    rbViewUnCheck->setChecked(true);
    rbViewAll = new QRadioButton(QStringLiteral("전체자료보기"), filter);
    rbViewAll->setObjectName(QStringLiteral("rbViewAll"));
    rbViewAll->setGeometry(98, 0, 190 - 98, kBarHeight);
    row->addWidget(filter);
    row->addStretch(1);

    bnWriteResult = barButton(QStringLiteral("결과입력"), QStringLiteral("bnWriteResult"),
                              QStyle::SP_FileDialogContentsView, 85, bar);
    bnDone = barButton(QStringLiteral("완료처리"), QStringLiteral("bnDone"), QStyle::SP_DialogApplyButton, 85, bar);
    // Both stay disabled until S1DataChange sees a current record.
    bnWriteResult->setEnabled(false);
    bnDone->setEnabled(false);
    row->addWidget(bnWriteResult);
    row->addWidget(bnDone);
    return bar;
}

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow and the centring run only on the first show, not on later shows.
    if (m_shown)
        return;
    m_shown = true;
    centreInsideScreen(this);
    runHandler([this] { FormShow(); });
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // Stops the countdown so no automatic re-run fires while the window closes.
    runHandler([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    // Exact matches only: F5 with a modifier, for example, falls to the base class.
    const QKeyCombination key = event->keyCombination();
    if (key == QKeyCombination(Qt::Key_F5)) {
        runHandler([this] { bnRefreshClick(); });
    } else if (key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C)) {
        runHandler([this] { bnCopyAllClick(); });
    } else if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_D)) {
        // As a click on the button: never twice for one intent.
        if (bnDone->isEnabled() && m_clickGate->take(event, true))
            runHandler([this] { bnDoneClick(); });
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Handled keys are accepted so they do not reach the parent widget.
    event->accept();
}

void TfmMain::FormShow()
{
    // Kept-file problems are reported before connecting, so they appear even when the server
    // cannot be reached.
    for (const QString& text : loadReportTexts(m_kept.load()))
        showMessage(text);
    try {
        // Query catches its own errors. The catch below only sees failures from connecting, from
        // QueryResult or from starting the countdown. After those, no countdown runs and no re-run
        // is attempted.
        C1.connect(ConnectionProfile::counselling(m_context.MyHost));
        QueryResult();
        Query();
        m_countdown->start();
    } catch (const std::exception&) {
        showMessage(QStringLiteral("서버접속에러"));
        return;
    }
    // Zero kept entries skips the notice. With 3 kept, the count 3 fills the %d.
    if (const qsizetype waiting = m_kept.ids().size())
        showMessage(
            substitute(u"저장하지 못한 상담결과가 %d건 보관되어 있습니다. 해당 상담자료에서 [결과입력]을 누르면 "
                       u"입력하신 내용이 다시 나타납니다.",
                       {qint64(waiting)}));
}

void TfmMain::FormClose()
{
    m_countdown->stop();
}

void TfmMain::QueryResult()
{
    // The guard clears the statement on every exit, including when open or reading throws.
    const auto clear = qScopeGuard([this] { Q1_Temp.clearStatement(); });
    Q1_Temp.setStatement(statements::resultChoice());
    Q1_Temp.open();
    const ResultSet& answer = *Q1_Temp.result();
    // Column positions are looked up once by name, then each row sets the caption for its Id.
    const int id = answer.column(u"Id");
    const int item = answer.column(u"item");
    for (int row = 0; row < answer.rowCount(); ++row)
        fmEditResult->setResultCaption(int(answer.integer(row, id)), answer.text(row, item));
}

void TfmMain::Query()
{
    try {
        // Composed for the session, which a lost connection reconnects first:
        // when that fails, the list still takes the new filter's statement.
        const bool unfinishedOnly = rbViewUnCheck->isChecked();
        Q1->open(
            [this, unfinishedOnly](Connection& c) { return statements::list(c, m_context.MyUCode, unfinishedOnly); });
    } catch (const std::exception& error) {
        // The message is the statement's shown text when Q1 has one, otherwise the exception's
        // text.
        const QString statement = Q1->statement().shownText;
        showMessage(statement.isEmpty() ? errorText(error) : statement);
    }
}

void TfmMain::rbViewClick()
{
    Query();
}

void TfmMain::rerunList()
{
    Q1->refresh();
}

void TfmMain::bnRefreshClick()
{
    rerunList();
}

void TfmMain::Timer1Timer()
{
    m_countdown->tick();
}

int TfmMain::countdown() const
{
    return m_countdown->seconds();
}

void TfmMain::S1DataChange()
{
    G1->fill(*Q1);
    // Record number 0 means no current record. 완료처리 is offered only when the call's done column is
    // 0.
    const bool hasRecord = Q1->recNo() > 0;
    bnWriteResult->setEnabled(hasRecord);
    bnDone->setEnabled(hasRecord && Q1->integer(u"done") == 0);
    // "-" while no list is open; an empty answer counts "0/0".
    lbCount->setText(Q1->isOpen()
                         ? QString::number(Q1->recNo()) + u'/' + formatRecordCount(Q1->recordCount(), QLocale())
                         : QStringLiteral("-"));
}

void TfmMain::bnCopyAllClick()
{
    // The panel builds the text from the window title, the current date and the time.
    putOnClipboard(G1->copyAllText(windowTitle(), GetLDate5Str(0), GetTime5Str()));
}

void TfmMain::bnCopyLineClick()
{
    const int row = G1->selectedRow();
    // A negative row means nothing in the panel is selected.
    if (row < 0) {
        showMessage(QStringLiteral("먼저 자료를 선택하세요."));
        return;
    }
    putOnClipboard(G1->valueAt(row));
}

void TfmMain::bnWriteResultClick()
{
    // The call is fixed now: a re-run while the dialog is open may move the
    // current record, and the note belongs to the call it was typed for.
    const qint64 id = Q1->integer(u"Id");
    // The gate's writeEnded runs on every exit, including when showOutcome throws.
    const auto ended = qScopeGuard([this] { m_clickGate->writeEnded(); });
    showOutcome(m_writer.enterResult(
                    id, [this](const std::optional<CallWriter::Offer>& offered) { return askResult(offered); }),
                WriteKind::Result);
}

CallWriter::Answer TfmMain::askResult(const std::optional<CallWriter::Offer>& offered)
{
    using Ending = CallWriter::Answer::Ending;
    // A kept entry that may already have been saved is explained before the dialog. If a close was
    // already requested, the entry is returned as Closing without opening the dialog.
    if (offered && offered->maybeSaved) {
        showMessage(maybeSavedOfferText(offered->entry));
        if (m_closeRequested)
            return {Ending::Closing, offered->entry};
    }
    // The dialog starts from the offered entry, or from nothing when no kept entry is offered.
    fmEditResult->setEntryToRestore(offered ? std::optional(offered->entry) : std::nullopt);
    const bool confirmed = fmEditResult->showModal() == ModalForm::mrOk;
    // A close request under the dialog: what was typed waits for the next start.
    const Ending ending = m_closeRequested ? Ending::Closing : confirmed ? Ending::Confirmed : Ending::Cancelled;
    return {ending, fmEditResult->entry()};
}

void TfmMain::bnDoneClick()
{
    const qint64 id = Q1->integer(u"Id");
    // As in bnWriteResultClick, the gate is released on every exit.
    const auto ended = qScopeGuard([this] { m_clickGate->writeEnded(); });
    showOutcome(m_writer.markDone(id), WriteKind::Done);
}

void TfmMain::showOutcome(const WriteOutcome& outcome, WriteKind kind)
{
    // None shows nothing and copies nothing. Plain shows the box, then copies the note once it is
    // dismissed. Error copies first, because the throw skips the end of this function.
    const WriteMessage message = writeMessage(outcome, kind);
    switch (message.box) {
    case WriteMessage::Box::None:
        return;
    case WriteMessage::Box::Plain:
        showMessage(message.text);
        break;
    case WriteMessage::Box::Error:
        if (message.copyNote)
            putOnClipboard(outcome.entry.note);
        // The handler's guard shows it in the standard error box.
        throw AppError(message.text);
    }
    if (message.copyNote)
        putOnClipboard(outcome.entry.note);
}

void TfmMain::WndUserMsg(quint32 message, quint64 wParam)
{
    // Only the close-request message carrying the close parameter acts; every other message is
    // ignored.
    if (message != closerequest::kMessage || wParam != closerequest::kCloseParam)
        return;
    m_closeRequested = true;
    // The result dialog keeps what was typed (see bnWriteResultClick).
    m_closer->closeWhenUnwound();
}

} // namespace orvane
