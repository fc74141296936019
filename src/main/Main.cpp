/*
 * The main window: a detail bar and panel, then a list bar, a grid of calls and a count label. The
 * CallListQuery Q1 holds the list and its current record; its currentChanged drives S1DataChange
 * (panel, buttons, count) and followCurrentRecord (grid selection), while choosing a grid row
 * moves the record. On first show FormShow connects, loads the result choices and opens the list,
 * after which a one-second timer counts down and re-runs the list each minute. Result and done
 * writes go through writeThenRerun, and a note not known to be saved stays kept under its call id.
 * Other programs can ask the window to close.
 */
#include "main/Main.h"

#include "app/Fonts.h"
#include "app/Messages.h"
#include "data/ConnectionProfile.h"
#include "data/Statements.h"
#include "develop/Develop.h"
#include "main/CallListDelegate.h"
#include "main/CallListModel.h"
#include "main/CallListQuery.h"
#include "main/DetailPanel.h"
#include "main/SignInContext.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {

// Height of both bars and of their buttons; titleLabel centres its 24-pixel glyph in it, at (32 -
// 24) / 2 = 4.
constexpr int kBarHeight = 32;
// Countdown start, in one-second ticks, between list re-runs.
constexpr int kSeconds = 60;
// The close request other programs send: WM_USER + 1 with this word parameter.
constexpr quint32 kCloseRequestMessage = 0x0400 + 1;
// WndUserMsg acts only on this exact message and parameter pair.
constexpr quint64 kCloseRequestParam = 32777;

QLabel* titleLabel(const QString& text, QStyle::StandardPixmap glyph, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const QPixmap pixmap = parent->style()->standardIcon(glyph).pixmap(24, 24);
    // Plain text, so any markup characters in a title show as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(koreanFont(8, true));
    label->setFixedWidth(80);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Button);
    // A glyph in front of the title, as in the bar buttons.
    auto* icon = new QLabel(label);
    icon->setPixmap(pixmap);
    // The glyph is a child of the label at x 2; an indent of 28 (2 + 24 + 2) keeps the text clear
    // of it.
    icon->setGeometry(2, (kBarHeight - 24) / 2, 24, 24);
    label->setIndent(28);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QToolButton* barButton(const QString& text, const QString& name, QStyle::StandardPixmap glyph, int width,
                       QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(koreanFont(8));
    // Clicking a bar button leaves keyboard focus where it was, such as in the grid.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(width, kBarHeight);
    return button;
}

// A bar of the window: fixed height, its controls in one row without gaps.
QHBoxLayout* barRow(QWidget* bar)
{
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

QLabel* infoLabel(const QString& name, QWidget* parent)
{
    // "-" shows until a record fills the label.
    auto* label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(koreanFont(9));
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Button);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

QString formatRecordCount(int count, const QLocale& locale)
{
    constexpr int kSignificantDigits = 8;
    // Below 100,000,000 in absolute value the locale's grouped form, such as 1,234,567 in an
    // English locale.
    if (std::abs(count) < 100'000'000)
        return locale.toString(qlonglong(count));
    // Beyond eight digits: mantissa with up to 8 significant digits, then E and the exponent.
    const int exponent = int(std::floor(std::log10(std::abs(double(count)))));
    // 123456789 gives exponent 8 and mantissa 1.23456789, printed with 7 decimals as "1.2345679",
    // so the result is "1.2345679E8".
    QString mantissa = locale.toString(count / std::pow(10.0, exponent), 'f', kSignificantDigits - 1);
    // 200000000 prints "2.0000000"; trailing zeros go and then the lone decimal point, giving
    // "2E8".
    while (mantissa.endsWith(u'0'))
        mantissa.chop(1);
    if (mantissa.endsWith(locale.decimalPoint()))
        mantissa.chop(locale.decimalPoint().size());
    return mantissa + u'E' + QString::number(exponent);
}

TfmMain::TfmMain(const SignInContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Orvane Viewer"));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    setFont(koreanFont(9));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Light));
    setPalette(palette);
    resize(682, 735);

    // Q1 before the model, which connects to its reset signals; the model before buildCallList,
    // which sets it on the grid.
    Q1 = new CallListQuery(C1, this);
    m_model = new CallListModel(*Q1, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(buildDetailBar());
    G1 = new DetailPanel(this);
    layout->addWidget(G1);
    layout->addWidget(buildListBar());
    buildCallList();
    layout->addWidget(G21, 1);
    lbCount = infoLabel(QStringLiteral("lbCount"), this);
    lbCount->setFixedHeight(25);
    layout->addWidget(lbCount);

    G1->FormCreate();

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, handler(this, &TfmMain::Timer1Timer));
    connect(Q1, &CallListQuery::currentChanged, this, handler(this, &TfmMain::S1DataChange));
    connect(bnRefresh, &QToolButton::clicked, this, handler(this, &TfmMain::bnRefreshClick));
    connect(bnCopyAll, &QToolButton::clicked, this, handler(this, &TfmMain::bnCopyAllClick));
    connect(bnCopyLine, &QToolButton::clicked, this, handler(this, &TfmMain::bnCopyLineClick));
    connect(bnWriteResult, &QToolButton::clicked, this, handler(this, &TfmMain::bnWriteResultClick));
    connect(bnDone, &QToolButton::clicked, this, handler(this, &TfmMain::bnDoneClick));
    // Both buttons signal a toggle; only the one becoming checked runs the list.
    for (QRadioButton* button : {rbViewUnCheck, rbViewAll}) {
        // Switching fires toggled on both buttons, once unchecked and once checked; acting only on
        // the checked one queries the list once per switch.
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                runHandler([this] { rbViewClick(); });
        });
    }

    m_closeWhenAnswered.setInterval(100);
    connect(&m_closeWhenAnswered, &QTimer::timeout, this, [this] {
        // Polled every 100 ms: the window closes only after the last modal dialog or message box
        // is gone.
        if (!QApplication::activeModalWidget()) {
            m_closeWhenAnswered.stop();
            close();
        }
    });

    // "TfmMain" is the class name senders look the window up by; WindowMessages is parented to
    // this window.
    new platform::WindowMessages(this, "TfmMain", [this](quint32 message, quint64 wParam) {
        runHandler([=, this] { WndUserMsg(message, wParam); });
    });
}

TfmMain::~TfmMain() = default;

QWidget* TfmMain::buildDetailBar()
{
    auto* bar = new QWidget(this);
    QHBoxLayout* row = barRow(bar);
    row->addWidget(titleLabel(QStringLiteral("상세내역"), QStyle::SP_FileDialogDetailedView, bar));
    lbCallTime = infoLabel(QStringLiteral("lbCallTime"), bar);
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
    QHBoxLayout* row = barRow(bar);
    row->addWidget(titleLabel(QStringLiteral("분배자료"), QStyle::SP_FileDialogListView, bar));
    row->addSpacing(5);

    auto* filter = new QWidget(bar);
    filter->setFixedWidth(190);
    rbViewUnCheck = new QRadioButton(QStringLiteral("미처리만 보기"), filter);
    rbViewUnCheck->setObjectName(QStringLiteral("rbViewUnCheck"));
    rbViewUnCheck->setGeometry(0, 0, 98, kBarHeight);
    rbViewUnCheck->setChecked(true);
    rbViewAll = new QRadioButton(QStringLiteral("전체자료보기"), filter);
    rbViewAll->setObjectName(QStringLiteral("rbViewAll"));
    rbViewAll->setGeometry(98, 0, 190 - 98, kBarHeight);
    row->addWidget(filter);
    row->addStretch(1);

    bnWriteResult =
        barButton(QStringLiteral("결과입력"), QStringLiteral("bnWriteResult"), QStyle::SP_FileDialogContentsView, 85, bar);
    bnDone = barButton(QStringLiteral("완료처리"), QStringLiteral("bnDone"), QStyle::SP_DialogApplyButton, 85, bar);
    bnWriteResult->setEnabled(false);
    bnDone->setEnabled(false);
    row->addWidget(bnWriteResult);
    row->addWidget(bnDone);
    return bar;
}

void TfmMain::buildCallList()
{
    G21 = new QTableView(this);
    G21->setObjectName(QStringLiteral("G21"));
    G21->setModel(m_model);
    // The delegate gets the current record as a 0-based row; with no record (recNo 0) that is -1.
    m_delegate = new CallListDelegate([this] { return Q1->recNo() - 1; }, G21);
    G21->setItemDelegate(m_delegate);
    G21->setEditTriggers(QAbstractItemView::NoEditTriggers);
    G21->setSelectionBehavior(QAbstractItemView::SelectRows);
    G21->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Grid row n must stay query record n + 1, which the row and record conversions below depend
    // on.
    G21->setSortingEnabled(false);
    G21->setWordWrap(false);
    G21->setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    G21->verticalHeader()->hide();
    // Fixed heights: a list of 100,000 calls is never measured row by row.
    G21->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    G21->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = G21->horizontalHeader();
    header->setFixedHeight(24);
    header->setFont(QFont(QStringLiteral("Tahoma"), 8));
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // Widths in column order, RowNumber to Done.
    const int widths[CallListModel::ColumnCount] = {60, 90, 60, 120, 280, 60};
    for (int column = 0; column < CallListModel::ColumnCount; ++column)
        G21->setColumnWidth(column, widths[column]);
    // The result column takes whatever width is left.
    header->setSectionResizeMode(CallListModel::Result1, QHeaderView::Stretch);

    // A row chosen in the grid becomes the current record.
    connect(G21->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Grid rows are 0-based and records 1-based: row 4 becomes record 5.
                if (current.isValid())
                    runHandler([&] { Q1->setRecNo(current.row() + 1); });
            });
    // The grid follows the current record, wherever it was moved from.
    connect(Q1, &CallListQuery::currentChanged, G21, [this] { runHandler([this] { followCurrentRecord(); }); });
}

void TfmMain::followCurrentRecord()
{
    // With no record the row is -1, the index is invalid and only the repaint below happens.
    const int row = Q1->recNo() - 1;
    const QModelIndex index = m_model->index(row, 0);
    // Only when the grid is elsewhere: a move made in the grid keeps the selection the user made
    // there.
    if (index.isValid() && G21->selectionModel()->currentIndex().row() != row)
        G21->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (index.isValid())
        G21->scrollTo(index);
    // Repainted even when the index did not change, so rows drawn from the current record number
    // are redrawn.
    G21->viewport()->update();
}

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent comes on every show, such as after a restore; centring and FormShow happen once.
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    runHandler([this] { FormShow(); });
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    runHandler([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TfmMain::FormShow()
{
    try {
        // A failure to connect or to load the result choices shows one server error and leaves the
        // timer stopped; Query catches its own errors, so a failed list still starts the timer.
        C1.connect(ConnectionProfile::counselling(m_context.MyHost));
        QueryResult();
        Query();
        Timer1.start();
        m_countdown = kSeconds;
    } catch (const std::exception&) {
        showMessage(QStringLiteral("서버접속에러"));
    }
}

void TfmMain::FormClose()
{
    Timer1.stop();
}

void TfmMain::QueryResult()
{
    // Cleared also on throw, so Q1_Temp holds no statement between uses.
    const auto clear = qScopeGuard([this] { Q1_Temp.clearStatement(); });
    Q1_Temp.setStatement(statements::resultChoice());
    Q1_Temp.open();
    const ResultSet& answer = *Q1_Temp.result();
    const int id = answer.column(u"Id");
    const int item = answer.column(u"item");
    for (int row = 0; row < answer.rowCount(); ++row) {
        const qint64 choice = answer.integer(row, id);
        // Only choices 1 to 4 name a button; any other id, or no dialog yet, changes nothing.
        if (choice >= 1 && choice <= 4 && fmEditResult)
            fmEditResult->resultButton(int(choice))->setText(answer.text(row, item));
    }
}

void TfmMain::Query()
{
    try {
        Q1->open(statements::list(C1, m_context.MyUCode, rbViewUnCheck->isChecked()));
    } catch (const std::exception& error) {
        // Read before anything else runs; a statement text, when set, is shown in place of the
        // error's own text.
        const QString statement = Q1->statement().shownText;
        // No list is open now: show nothing of a call that is no longer listed.
        G1->fill(*Q1);
        bnWriteResult->setEnabled(false);
        bnDone->setEnabled(false);
        lbCount->setText(QStringLiteral("-"));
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
    // Stopped while the tick runs, so a slow re-run does not let ticks pile up; the guard restarts
    // it.
    Timer1.stop();
    QString failure;
    {
        // On again whatever happens below, unless the window has closed.
        const auto restart = qScopeGuard([this] {
            if (isVisible())
                Timer1.start();
        });
        --m_countdown;
        // Zero-padded to two digits: 9 shows as "09".
        lbCallTime->setText(QString::asprintf("%.2d", m_countdown));
        // From 60, the countdown reaches 0 on the sixtieth tick, so the list is re-run about once
        // a minute.
        if (m_countdown == 0) {
            // Reset also after a failure, so the list is tried again every minute.
            m_countdown = kSeconds;
            try {
                rerunList();
            } catch (const std::exception& error) {
                // Caught so that the guard restarts the timer before any box appears.
                failure = errorText(error);
            }
        }
    }
    // A null string means no failure.
    if (!failure.isNull())
        showCountdownError(failure);
}

void TfmMain::showCountdownError(const QString& text)
{
    // At most one countdown error box at a time; failures while it is open show nothing.
    if (m_countdownErrorOpen)
        return;
    m_countdownErrorOpen = true;
    // Shown from its own event: Qt does not fire a timer inside its own slot,
    // and the countdown must go on under the box.
    QTimer::singleShot(0, this, [this, text] {
        // The flag is cleared when the box closes, even if showing it throws.
        const auto closed = qScopeGuard([this] { m_countdownErrorOpen = false; });
        showErrorBox(text);
    });
}

void TfmMain::S1DataChange()
{
    G1->fill(*Q1);
    // recNo 0 means the list has no current record.
    const bool hasRecord = Q1->recNo() > 0;
    bnWriteResult->setEnabled(hasRecord);
    // Done only for a record whose done value is 0.
    bnDone->setEnabled(hasRecord && Q1->integer(u"done") == 0);
    // Position, then total, for example "3/1,250".
    lbCount->setText(QString::number(Q1->recNo()) + u'/' + formatRecordCount(Q1->recordCount(), QLocale()));
}

void TfmMain::bnCopyAllClick()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(G1->copyAllText(windowTitle(), GetLDate5Str(0), GetTime5Str()));
}

void TfmMain::bnCopyLineClick()
{
    // A negative row means nothing is selected in the panel.
    const int row = G1->selectedRow();
    if (row < 0) {
        showMessage(QStringLiteral("먼저 자료를 선택하세요."));
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(G1->valueAt(row));
}

void TfmMain::bnWriteResultClick()
{
    // The call is fixed now: a re-run while the dialog is open may move the
    // current record, and the note belongs to the call it was typed for.
    const qint64 id = Q1->integer(u"Id");
    // A kept entry means an earlier write of this call's note was not known to be saved.
    if (m_keptEntries.contains(id)) {
        // A write that seemed to fail may have landed before the connection
        // went: look at the call as the server has it now.
        rerunList();
        if (Q1->integer(u"Id") != id)
            return; // the call left the list; the panel shows the current one
        // Counted as saved when the server's note ends with "/" and the kept note; the kept entry
        // is then dropped and not offered again.
        if (Q1->text(u"note").endsWith(u'/' + m_keptEntries.value(id).note))
            m_keptEntries.remove(id);
    }
    const auto kept = m_keptEntries.constFind(id);
    fmEditResult->setEntryToRestore(kept != m_keptEntries.cend() ? std::optional(*kept) : std::nullopt);
    // Cancelling the dialog drops any kept entry for this call.
    if (fmEditResult->showModal() != ModalForm::mrOk) {
        m_keptEntries.remove(id);
        return;
    }
    const TfmEditResult::Entry entry = fmEditResult->entry();
    const int done = fmEditResult->cbDone->isChecked() ? 1 : 0;
    // Kept before the write, so it survives a failed or unmatched one.
    m_keptEntries.insert(id, entry);
    // entry is captured by reference; compose runs inside writeThenRerun before it returns.
    writeThenRerun([&] { return statements::resultUpdate(C1, entry.choice, done, entry.note, id); }, id, true);
}

void TfmMain::bnDoneClick()
{
    const qint64 id = Q1->integer(u"Id");
    // A done write keeps no entry.
    writeThenRerun([id] { return statements::doneUpdate(id); }, id, false);
}

void TfmMain::writeThenRerun(const std::function<Statement()>& compose, qint64 id, bool writesKeptEntry)
{
    // The failure is held so the list is re-run first, then rethrown to the caller.
    std::exception_ptr failure;
    quint64 matched = 0;
    try {
        MyCmd1.setStatement(compose());
        matched = MyCmd1.execute();
    } catch (...) {
        failure = std::current_exception();
    }
    // No matched row: the call is gone, and its note is kept all the same.
    if (writesKeptEntry && !failure && matched > 0)
        m_keptEntries.remove(id);
    // Re-run even after a failure, so the list shows the server's state.
    rerunList();
    if (failure)
        std::rethrow_exception(failure);
    // No failure and no matched row: no call with this id exists now.
    if (matched == 0)
        showMessage(substitute(u"상담자료[%d]를 찾을 수 없어 저장하지 못했습니다.", {id}));
}

void TfmMain::WndUserMsg(quint32 message, quint64 wParam)
{
    if (message != kCloseRequestMessage || wParam != kCloseRequestParam)
        return;
    // With a dialog or message open, closing now would leave it running with
    // no window behind it, or throw away a note being typed: close once the
    // last one is answered.
    if (QApplication::activeModalWidget()) {
        // The poll timer closes the window once the last modal widget is answered.
        m_closeWhenAnswered.start();
        return;
    }
    // close() goes through closeEvent, which stops Timer1.
    close();
}

} // namespace orvane
