#include "gui/main/Main.h"

#include "core/calls/CallListQuery.h"
#include "core/data/ConnectionProfile.h"
#include "core/data/Statements.h"
#include "core/develop/Develop.h"
#include "core/settings/ProgramFiles.h"
#include "gui/Fonts.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "gui/editresult/EditResult.h"
#include "gui/main/CallListDelegate.h"
#include "gui/main/CallListModel.h"
#include "gui/main/ClickGate.h"
#include "gui/main/DetailPanel.h"
#include "gui/main/SignInContext.h"
#include "gui/platform/CloseRequest.h"
#include "gui/platform/WindowMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kBarHeight = 32;
constexpr int kSeconds = 60;

// A bar's caption: bold text behind a glyph, on the button face.
QLabel* titleLabel(const QString& text, QStyle::StandardPixmap glyph, QWidget* parent)
{
    QLabel* label = faceLabel(text, parent);
    label->setFont(koreanFont(8, true));
    label->setFixedWidth(80);
    auto* icon = new QLabel(label);
    icon->setPixmap(parent->style()->standardIcon(glyph).pixmap(24, 24));
    icon->setGeometry(2, (kBarHeight - 24) / 2, 24, 24);
    label->setIndent(28);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The countdown and the position counter: centred black text, "-" until set.
QLabel* infoLabel(const QString& name, QWidget* parent)
{
    QLabel* label = faceLabel(QStringLiteral("-"), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(koreanFont(9));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QToolButton* barButton(const QString& text, const QString& name, QStyle::StandardPixmap glyph, int width,
                       QWidget* parent)
{
    return orvane::barButton(text, name, glyph, QSize(width, kBarHeight), parent);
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

// The kept results lie beside the settings file, in the working folder.
QString keptPath(const SignInContext& context)
{
    return context.CurDir + QDir::separator() + keptFileNameFor(QCoreApplication::applicationFilePath());
}

// A failed write's box: what became of the entry, then why.
[[noreturn]] void throwNotSaved(const QString& what, const std::exception& error)
{
    throw AppError(what + QStringLiteral("\n\n") + errorText(error));
}

void putOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

TfmMain::TfmMain(const SignInContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), Q1(new CallListQuery(C1, this)),
      m_updates(C1, *Q1, keptPath(context), context.MyHost, context.MyUCode), m_model(new CallListModel(*Q1, this))
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Orvane Viewer"));
    setProgramIcon(this);
    setFont(koreanFont(9));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Light));
    setPalette(palette);
    resize(682, 735);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(buildDetailBar());
    G1 = new DetailPanel(this);
    G1->FormCreate();
    layout->addWidget(G1);
    layout->addWidget(buildListBar());
    G21 = buildCallList();
    layout->addWidget(G21, 1);
    lbCount = infoLabel(QStringLiteral("lbCount"), this);
    lbCount->setFixedHeight(25);
    layout->addWidget(lbCount);

    fmEditResult = new TfmEditResult(this);
    m_clickGate = new ClickGate(this);
    m_clickGate->watch(bnDone, true);
    m_clickGate->watch(bnWriteResult, false);
    G1->installEventFilter(this);
    G21->installEventFilter(this);

    // Names a screen reader says where a control shows no words of its own.
    G1->setAccessibleName(QStringLiteral("상세내역"));
    G21->setAccessibleName(QStringLiteral("분배자료"));
    lbCallTime->setAccessibleName(QStringLiteral("자동 새로고침까지 남은 시간(초)"));
    lbCount->setAccessibleName(QStringLiteral("현재 위치 / 전체 건수"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    m_closer = new QTimer(this);
    m_closer->setInterval(50);

    connect(Timer1, &QTimer::timeout, this, handler(this, &TfmMain::Timer1Timer));
    connect(Q1, &CallListQuery::currentChanged, this, handler(this, &TfmMain::S1DataChange));
    connect(Q1, &CallListQuery::currentChanged, this, handler(this, &TfmMain::followCurrentRecord));
    connect(bnRefresh, &QToolButton::clicked, this, handler(this, &TfmMain::bnRefreshClick));
    connect(bnCopyAll, &QToolButton::clicked, this, handler(this, &TfmMain::bnCopyAllClick));
    connect(bnCopyLine, &QToolButton::clicked, this, handler(this, &TfmMain::bnCopyLineClick));
    connect(bnWriteResult, &QToolButton::clicked, this, handler(this, &TfmMain::bnWriteResultClick));
    connect(bnDone, &QToolButton::clicked, this, handler(this, &TfmMain::bnDoneClick));
    // Both buttons signal a toggle; only the one becoming checked runs the list.
    for (QRadioButton* button : {rbViewUnCheck, rbViewAll}) {
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                runHandler([this] { rbViewClick(); });
        });
    }
    // A row chosen in the grid becomes the current record.
    connect(G21->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    runHandler([&] { Q1->setRecNo(current.row() + 1); });
            });
    connect(m_closer, &QTimer::timeout, this, handler(this, &TfmMain::closeWhenUnwound));
    connect(Q1, &CallListQuery::aboutToReset, this, [this] { m_topRowBeforeReset = G21->rowAt(0); });
    // Every new list, all records shown, tells which kept results lost their call.
    connect(Q1, &CallListQuery::reset, this, [this] {
        if (Q1->isOpen() && rbViewAll->isChecked() && m_updates.kept().count() > 0)
            QTimer::singleShot(0, this, handler(this, &TfmMain::reportGoneKeptResults));
        // New calls while the counsellor works elsewhere: the desktop's own
        // way of asking for attention (the taskbar entry flashes), nothing more.
        if (Q1->newCallsAdded() > 0 && !isActiveWindow())
            QApplication::alert(this);
    });
    new platform::WindowMessages(this, closerequest::kWindowClass, [this](quint32 message, quint64 wParam) {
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
    bnCopyLine = barButton(QStringLiteral("선택행복사"), QStringLiteral("bnCopyLine"), QStyle::SP_FileLinkIcon, 80, bar);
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

QTableView* TfmMain::buildCallList()
{
    auto* grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("G21"));
    grid->setModel(m_model);
    grid->setItemDelegate(new CallListDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    grid->verticalHeader()->hide();
    // Fixed heights: a list of 100,000 calls is never measured row by row.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = grid->horizontalHeader();
    header->setFixedHeight(24);
    header->setFont(QFont(QStringLiteral("Tahoma"), 8));
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    const int widths[CallListModel::ColumnCount] = {60, 90, 60, 120, 280, 60};
    for (int column = 0; column < CallListModel::ColumnCount; ++column)
        grid->setColumnWidth(column, widths[column]);
    header->setSectionResizeMode(CallListModel::Result1, QHeaderView::Stretch);
    return grid;
}

void TfmMain::followCurrentRecord()
{
    const QModelIndex index = m_model->index(Q1->recNo() - 1, 0);
    if (!index.isValid())
        return;
    if (G21->selectionModel()->currentIndex().row() != index.row())
        G21->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The minute's re-read must not pull a counsellor who is browsing back to
    // the current call: the grid keeps its first visible row then.
    if (Q1->rerunKeptCurrent() && m_topRowBeforeReset >= 0) {
        const QModelIndex top = m_model->index(std::min(m_topRowBeforeReset, m_model->rowCount() - 1), 0);
        G21->scrollTo(top, QAbstractItemView::PositionAtTop);
        return;
    }
    G21->scrollTo(index);
}

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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

void TfmMain::keyPressEvent(QKeyEvent* event)
{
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
    event->accept();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == G21) {
        if (key->matches(QKeySequence::Copy))
            return true; // the grid would copy one cell on its own
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (bnWriteResult->isEnabled() && m_clickGate->take(key, false))
                runHandler([this] { bnWriteResultClick(); });
            return true;
        }
    } else if (watched == G1 && key->matches(QKeySequence::Copy)) {
        runHandler([this] { bnCopyLineClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmMain::FormShow()
{
    m_updates.kept().load();
    reportKeptFile();
    try {
        C1.connect(ConnectionProfile::counselling(m_context.MyHost));
        QueryResult();
        Query();
        Timer1->start();
        m_countdown = kSeconds;
    } catch (const std::exception&) {
        showMessage(QStringLiteral("서버접속에러"));
        return;
    }
    if (const qsizetype waiting = m_updates.kept().count())
        showMessage(substitute(u"저장하지 못한 상담결과가 %d건 보관되어 있습니다. 해당 상담자료에서 [결과입력]을 누르면 "
                               u"입력하신 내용이 다시 나타납니다.",
                               {qint64(waiting)}));
}

void TfmMain::FormClose()
{
    Timer1->stop();
}

void TfmMain::QueryResult()
{
    const auto clear = qScopeGuard([this] { Q1_Temp.clearStatement(); });
    Q1_Temp.setStatement(statements::resultChoice());
    Q1_Temp.open();
    const ResultSet& answer = *Q1_Temp.result();
    const int id = answer.column(u"Id");
    const int item = answer.column(u"item");
    for (int row = 0; row < answer.rowCount(); ++row)
        fmEditResult->setResultCaption(int(answer.integer(row, id)), answer.text(row, item));
}

void TfmMain::Query()
{
    try {
        Q1->open(statements::list(C1, m_context.MyUCode, rbViewUnCheck->isChecked()));
    } catch (const std::exception& error) {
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
    Timer1->stop();
    QString failure;
    {
        // On again whatever happens below, unless the window has closed.
        const auto restart = qScopeGuard([this] {
            if (isVisible())
                Timer1->start();
        });
        --m_countdown;
        lbCallTime->setText(QString::asprintf("%.2d", m_countdown));
        if (m_countdown == 0) {
            // Reset also after a failure, so the list is tried again every minute.
            m_countdown = kSeconds;
            try {
                rerunList();
            } catch (const std::exception& error) {
                failure = errorText(error);
            }
        }
    }
    if (!failure.isNull())
        showCountdownError(failure);
}

void TfmMain::showCountdownError(const QString& text)
{
    if (m_countdownErrorOpen)
        return;
    m_countdownErrorOpen = true;
    // Shown from its own event: Qt does not fire a timer inside its own slot,
    // and the countdown must go on under the box.
    QTimer::singleShot(0, this, [this, text] {
        const auto closed = qScopeGuard([this] { m_countdownErrorOpen = false; });
        showErrorBox(text);
    });
}

void TfmMain::S1DataChange()
{
    G1->fill(*Q1);
    const bool hasRecord = Q1->recNo() > 0;
    bnWriteResult->setEnabled(hasRecord);
    bnDone->setEnabled(hasRecord && Q1->integer(u"done") == 0);
    // "-" while no list is open; an empty answer counts "0/0".
    lbCount->setText(Q1->isOpen() ? QString::number(Q1->recNo()) + u'/'
                                        + formatRecordCount(Q1->recordCount(), QLocale())
                                  : QStringLiteral("-"));
}

void TfmMain::bnCopyAllClick()
{
    putOnClipboard(G1->copyAllText(windowTitle(), GetLDate5Str(0), GetTime5Str()));
}

void TfmMain::bnCopyLineClick()
{
    const int row = G1->selectedRow();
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
    const auto ended = qScopeGuard([this] {
        m_clickGate->writeEnded();
        reportKeptFile();
    });
    const CallUpdates::Recall kept = m_updates.recall(id);
    if (!kept.callStillCurrent) {
        showMessage(substitute(u"상담자료[%d]가 현재 목록에 없습니다. 보관된 입력 내용은 그대로 남아 있습니다.", {id}));
        return;
    }
    fmEditResult->setEntryToRestore(kept.entry);
    const bool confirmed = fmEditResult->showModal() == ModalForm::mrOk;
    const ResultEntry entry = fmEditResult->entry();
    if (m_closeRequested) {
        // The program is closing under the dialog: what was typed waits for
        // the next start.
        if (!entry.note.isEmpty() || entry.choice != 0)
            m_updates.keep(id, entry);
        return;
    }
    if (!confirmed) {
        m_updates.cancel(id);
        return;
    }
    CallUpdates::Outcome outcome;
    try {
        outcome = m_updates.writeResult(id, entry);
    } catch (const std::exception& error) {
        throwNotSaved(QStringLiteral("상담결과를 저장하지 못했습니다.\n입력하신 내용은 보관해 두었으니, 이 상담자료에서 "
                                     "[결과입력]을 다시 눌러 저장해 주십시오."),
                      error);
    }
    if (outcome == CallUpdates::Outcome::CallGone)
        reportGoneKeptResult(id);
}

void TfmMain::bnDoneClick()
{
    const qint64 id = Q1->integer(u"Id");
    const auto ended = qScopeGuard([this] { m_clickGate->writeEnded(); });
    CallUpdates::Outcome outcome;
    try {
        outcome = m_updates.markDone(id);
    } catch (const std::exception& error) {
        throwNotSaved(QStringLiteral("완료처리를 하지 못했습니다."), error);
    }
    if (outcome == CallUpdates::Outcome::CallGone)
        showMessage(substitute(u"상담자료[%d]를 찾을 수 없어 저장하지 못했습니다.", {id}));
}

void TfmMain::reportGoneKeptResult(qint64 id)
{
    const std::optional<KeptResult> kept = m_updates.kept().find(id);
    if (!kept || m_reportingGone.contains(id))
        return;
    m_reportingGone.insert(id);
    const auto reported = qScopeGuard([this, id] { m_reportingGone.remove(id); });
    showMessage(substitute(u"상담자료[%d]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 확인을 누르면 아래 내용이 "
                           u"클립보드에 복사됩니다.\n\n%s",
                           {id, kept->entry.note}));
    putOnClipboard(kept->entry.note);
    m_updates.kept().drop(id);
    reportKeptFile();
}

void TfmMain::reportGoneKeptResults()
{
    if (!Q1->isOpen() || !rbViewAll->isChecked())
        return;
    QList<qint64> gone = m_updates.kept().ids();
    gone.removeIf([this](qint64 id) { return Q1->lists(id); });
    std::sort(gone.begin(), gone.end());
    for (const qint64 id : gone)
        reportGoneKeptResult(id);
}

void TfmMain::reportKeptFile()
{
    KeptResults& kept = m_updates.kept();
    if (const std::optional<QString> aside = kept.takeMovedAside())
        showMessage(QStringLiteral("보관된 상담결과 파일을 읽을 수 없어 다음 위치로 옮겨 두었습니다. 관리자에게 알려 "
                                   "주십시오.\n")
                    + *aside);
    if (const std::optional<QString> error = kept.takeFileError())
        showMessage(QStringLiteral("저장하지 못한 상담결과를 파일에 보관하지 못했습니다. 프로그램을 닫기 전에 다시 "
                                   "저장해 주십시오.\n")
                    + *error);
}

void TfmMain::WndUserMsg(quint32 message, quint64 wParam)
{
    if (message != closerequest::kMessage || wParam != closerequest::kCloseParam)
        return;
    m_closeRequested = true;
    closeWhenUnwound();
}

void TfmMain::closeWhenUnwound()
{
    // Open boxes and the result dialog are ended first (the dialog keeps what
    // was typed, see bnWriteResultClick); the window closes once every modal
    // loop has returned, so nothing is left running without it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        m_closer->start();
        return;
    }
    m_closer->stop();
    close();
}

} // namespace orvane
