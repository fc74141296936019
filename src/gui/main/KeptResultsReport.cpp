/*
 * Tells the counsellor, through message boxes, about kept results. reportGone handles one result
 * whose call is missing: it tries to write it to a file, shows its note with either the file path
 * or the file error, puts the note on the clipboard, and drops it only when it was written out.
 * reportGoneFrom runs reportGone for each kept id that the open list of all calls lacks.
 * reportFile shows a box for each load or write problem the kept store has noted.
 */
#include "gui/main/KeptResultsReport.h"

#include "core/calls/CallListQuery.h"
#include "core/calls/KeptResults.h"
#include "core/develop/Develop.h"
#include "gui/Forms.h"
#include "gui/Messages.h"

#include <QScopeGuard>

#include <algorithm>

namespace orvane {

void KeptResultsReport::reportGone(qint64 id)
{
    const std::optional<KeptResult> kept = m_kept.find(id);
    // m_showing stops a second box for the same id while the first is still open, as when a
    // re-read runs under the box.
    if (!kept || m_showing.contains(id))
        return;
    m_showing.insert(id);
    // The guard removes the id however the function is left, including by an exception.
    const auto shown = qScopeGuard([this, id] { m_showing.remove(id); });
    // Written down where it outlives the clipboard before it is dropped; kept
    // as it is when it cannot be.
    const std::optional<QString> file = m_kept.recover(id, *kept);
    if (file) {
        showMessage(
            substitute(u"상담자료[%d]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 아래 내용을 다음 파일에 "
                       u"옮겨 두었으며, 확인을 누르면 클립보드에도 복사됩니다.\n%s\n\n%s",
                       {id, *file, kept->entry.note}));
    } else {
        showMessage(
            substitute(u"상담자료[%d]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 파일에도 옮겨 두지 못해 "
                       u"보관된 채로 남겨 둡니다. 확인을 누르면 아래 내용이 클립보드에 복사됩니다.\n%s\n\n%s",
                       {id, m_kept.takeFileError().value_or(QString()), kept->entry.note}));
    }
    // The note goes on the clipboard after the box, in both branches.
    putOnClipboard(kept->entry.note);
    // Dropped only when it was written to a file; otherwise it stays kept and the next check finds
    // it again.
    if (file)
        m_kept.drop(id, *kept);
}

void KeptResultsReport::reportGoneFrom(const CallListQuery& allCalls)
{
    // Without an open list there is nothing to compare against, so nothing is reported.
    if (!allCalls.isOpen())
        return;
    // The ids are copied and filtered first, so reportGone can drop entries from the store without
    // changing the list being walked.
    QList<qint64> gone = m_kept.ids();
    gone.removeIf([&](qint64 id) { return allCalls.lists(id); });
    for (const qint64 id : gone)
        reportGone(id);
}

void KeptResultsReport::reportFile()
{
    // Each of the three problems gets a box of its own, in this order.
    if (const std::optional<QString> aside = m_kept.takeMovedAside())
        showMessage(QStringLiteral("보관된 상담결과 파일을 읽을 수 없어 다음 위치로 옮겨 두었습니다. 관리자에게 알려 "
                                   "주십시오.\n")
                    + *aside);
    if (const std::optional<KeptResults::Recovered> recovered = m_kept.takeRecovered())
        showMessage(substitute(u"보관된 상담결과 중 읽을 수 없는 %d건을 다음 파일에 옮겨 두었습니다. 관리자에게 알려 "
                               u"주십시오.\n%s",
                               {qint64(recovered->count), recovered->path}));
    if (const std::optional<QString> error = m_kept.takeFileError())
        showMessage(QStringLiteral("저장하지 못한 상담결과를 파일에 보관하지 못했습니다. 프로그램을 닫기 전에 다시 "
                                   "저장해 주십시오.\n")
                    + *error);
}

} // namespace orvane
