/*
 * Turns a WriteOutcome from a result write or a done mark into a WriteMessage: which box, its
 * text, and whether the note goes to the clipboard. writeMessage picks the result or done wording
 * by WriteKind. Error outcomes get an Error box with the reason after a blank line; outcomes
 * needing no word get a default-constructed message. It also words kept-file errors, the offer of
 * a maybe-saved entry, and the startup report on the kept file.
 */
#include "gui/main/WriteMessages.h"

#include "core/develop/Develop.h"

namespace orvane {
namespace {

using Kind = WriteOutcome::Kind;

// One line per failure, joined by line breaks; no failures give an empty string.
QString failuresText(const QList<KeptFileError>& failures)
{
    QStringList lines;
    for (const KeptFileError& failure : failures)
        lines << keptFileErrorText(failure);
    return lines.join(u'\n');
}

// Where the typed entry waits, for a result that did not land or may not
// have, and what the next 결과입력 does with it.
enum class Next { Saves, SavesUnlessSaved, AsksTheCounsellor };

QString whereTheEntryWaits(const WriteOutcome& outcome, Next next)
{
    QString again;
    switch (next) {
    case Next::Saves:
        again = QStringLiteral("[결과입력]을 다시 눌러 저장해 주십시오.");
        break;
    case Next::SavesUnlessSaved:
        again = QStringLiteral("[결과입력]을 다시 눌러 주십시오. 이미 저장되었으면 다시 저장하지 않습니다.");
        break;
    case Next::AsksTheCounsellor:
        again = QStringLiteral("[결과입력]을 다시 눌러 주십시오. 보관된 결과가 다시 나타나면, 상세내역의 메모에 "
                               "이 결과가 없을 때만 확인을, 이미 있으면 취소를 눌러 주십시오.");
        break;
    }
    // The entry counts as kept when it has a path or no failure was reported. Otherwise the text
    // warns it is lost on closing and lists each failure below.
    if (outcome.kept.path || outcome.kept.failures.isEmpty())
        return QStringLiteral("입력하신 내용은 보관해 두었으니, 이 상담자료에서 ") + again;
    return QStringLiteral(
               "입력하신 내용을 파일에 보관하지 못해 프로그램을 닫으면 사라집니다. 닫기 전에 이 상담자료에서 ")
           + again + u'\n' + failuresText(outcome.kept.failures);
}

WriteMessage errorBox(const QString& what, const QString& reason)
{
    // Error boxes never copy the note.
    return {WriteMessage::Box::Error, what + QStringLiteral("\n\n") + reason, false};
}

WriteMessage resultMessage(const WriteOutcome& outcome)
{
    switch (outcome.kind) {
    // Saved, cancelled or deliberately kept: nothing to say.
    case Kind::Written:
    case Kind::Cancelled:
    case Kind::KeptForLater:
        return {};
    case Kind::WrittenListNotRead:
        return errorBox(QStringLiteral("상담결과는 저장되었습니다. 목록을 다시 읽지 못했습니다."), outcome.reason);
    case Kind::NotWritten:
        // A contended memo replaces the server's reason with a fixed explanation.
        return errorBox(QStringLiteral("상담결과를 저장하지 못했습니다.\n") + whereTheEntryWaits(outcome, Next::Saves),
                        outcome.contended
                            ? QStringLiteral("다른 곳에서 이 상담자료의 메모를 계속 고치고 있어 덧붙이지 못했습니다.")
                            : outcome.reason);
    case Kind::NotKnown:
        return errorBox(QStringLiteral("상담결과가 저장되었는지 확인하지 못했습니다.\n")
                            + whereTheEntryWaits(outcome, Next::SavesUnlessSaved),
                        outcome.reason);
    case Kind::Undecided:
        return errorBox(QStringLiteral("상담결과가 저장되었는지 알 수 없습니다. 서버의 응답을 받지 못한 사이 다른 "
                                       "곳에서 이 상담자료의 메모가 바뀌어, 메모만으로는 알 수 없습니다.\n")
                            + whereTheEntryWaits(outcome, Next::AsksTheCounsellor),
                        outcome.reason);
    case Kind::CallGone:
        // With a recovery file, the box names it; without one, it lists why the file could not be
        // written. Both copy the note.
        if (outcome.recovered.path)
            return {WriteMessage::Box::Plain,
                    substitute(u"상담자료[%d]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 아래 내용을 "
                               u"다음 파일에 옮겨 두었으며, 확인을 누르면 클립보드에도 복사됩니다.\n%s\n\n%s",
                               {outcome.id, *outcome.recovered.path, outcome.entry.note}),
                    true};
        return {WriteMessage::Box::Plain,
                substitute(u"상담자료[%d]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 파일에도 옮겨 두지 "
                           u"못해 보관된 채로 남겨 둡니다. 확인을 누르면 아래 내용이 클립보드에 복사됩니다.\n%s\n\n%s",
                           {outcome.id, failuresText(outcome.recovered.failures), outcome.entry.note}),
                true};
    case Kind::AlreadyWritten:
        // The box after a write whose outcome was not known asked for this
        // press: the answer is that it had been saved.
        return {WriteMessage::Box::Plain,
                substitute(u"보관해 둔 상담결과는 이미 저장되어 있습니다.\n\n%s", {outcome.entry.note}), false};
    // Another running copy on this computer handled the kept entry first.
    case Kind::HandledElsewhere:
        return {
            WriteMessage::Box::Plain,
            QStringLiteral("보관해 둔 이 상담결과는 이 컴퓨터에서 실행 중인 다른 Orvane Viewer가 먼저 처리했습니다. "
                           "상세내역에서 메모를 확인해 주십시오."),
            false};
    case Kind::NotListed:
        return {
            WriteMessage::Box::Plain,
            substitute(u"상담자료[%d]가 현재 목록에 없습니다. 보관된 입력 내용은 그대로 남아 있습니다.", {outcome.id}),
            false};
    case Kind::NotOpened:
        // A correction of a kept entry whose fate could not be read: written
        // down rather than sent.
        if (outcome.recovered.path)
            return {WriteMessage::Box::Error,
                    substitute(u"보관해 둔 상담결과가 저장되었는지 확인하지 못해 고친 내용을 저장하지 않았습니다. 고친 "
                               u"내용은 다음 파일에 옮겨 두었으며, 확인을 누르면 클립보드에도 복사됩니다. 보관해 둔 "
                               u"결과는 다음 [결과입력] 때 다시 확인합니다.\n%s\n\n%s\n\n%s",
                               {*outcome.recovered.path, outcome.entry.note, outcome.reason}),
                    true};
        if (!outcome.recovered.failures.isEmpty())
            return {
                WriteMessage::Box::Error,
                substitute(u"보관해 둔 상담결과가 저장되었는지 확인하지 못해 고친 내용을 저장하지 않았습니다. 파일에도 "
                           u"옮겨 두지 못해 보관해 두었으며, 확인을 누르면 아래 내용이 클립보드에 복사됩니다.\n%s\n\n%s"
                           u"\n\n%s",
                           {failuresText(outcome.recovered.failures), outcome.entry.note, outcome.reason}),
                true};
        if (outcome.reason.isEmpty())
            return {WriteMessage::Box::Error,
                    QStringLiteral("보관된 상담결과 파일을 지금 읽을 수 없어 아무것도 바꾸지 않았습니다. 잠시 뒤 "
                                   "[결과입력]을 다시 눌러 주십시오."),
                    false};
        return {WriteMessage::Box::Error, outcome.reason, false};
    }
    // Reached only for a kind the switch does not list.
    return {};
}

WriteMessage doneMessage(const WriteOutcome& outcome)
{
    // Only failures and a missing call are reported; every other kind, including Written, gives
    // the empty message.
    switch (outcome.kind) {
    case Kind::WrittenListNotRead:
        return errorBox(QStringLiteral("완료처리는 되었습니다. 목록을 다시 읽지 못했습니다."), outcome.reason);
    case Kind::NotWritten:
        return errorBox(QStringLiteral("완료처리를 하지 못했습니다."), outcome.reason);
    case Kind::NotKnown:
        return errorBox(QStringLiteral("완료처리가 되었는지 확인하지 못했습니다. 목록을 다시 읽어 확인해 주십시오."),
                        outcome.reason);
    case Kind::Undecided:
        return errorBox(QStringLiteral("완료처리가 되었는지 알 수 없습니다. 서버의 응답을 받지 못한 사이 다른 곳에서 "
                                       "이 상담자료가 바뀌어, 그 변경을 덮어쓰지 않도록 다시 보내지 않았습니다. 목록을 "
                                       "확인한 뒤 필요하면 [완료처리]를 다시 눌러 주십시오."),
                        outcome.reason);
    case Kind::CallGone:
        return {WriteMessage::Box::Plain, substitute(u"상담자료[%d]를 찾을 수 없어 저장하지 못했습니다.", {outcome.id}),
                false};
    default:
        return {};
    }
}

} // namespace

WriteMessage writeMessage(const WriteOutcome& outcome, WriteKind kind)
{
    // Any kind other than Result gets the done wording.
    return kind == WriteKind::Result ? resultMessage(outcome) : doneMessage(outcome);
}

QString maybeSavedOfferText(const ResultEntry& entry)
{
    return substitute(u"보관해 둔 아래 상담결과가 이미 저장되었는지 알 수 없습니다. 보낸 뒤 다른 곳에서 이 "
                      u"상담자료의 메모가 바뀌었습니다.\n상세내역의 메모를 확인해, 이 결과가 없으면 다음 창에서 "
                      u"확인을, 이미 있으면 취소를 눌러 주십시오.\n\n%s",
                      {entry.note});
}

QString keptFileErrorText(const KeptFileError& error)
{
    switch (error.cause) {
    case KeptFileError::Cause::Permission:
        return QStringLiteral("%1: 파일을 만들거나 고칠 권한이 없습니다.").arg(error.path);
    case KeptFileError::Cause::DiskFull:
        return QStringLiteral("%1: 디스크에 남은 공간이 없습니다.").arg(error.path);
    case KeptFileError::Cause::Locked:
        return QStringLiteral("%1: 이 컴퓨터에서 실행 중인 다른 Orvane Viewer가 쓰고 있습니다.").arg(error.path);
    case KeptFileError::Cause::Damaged:
        return QStringLiteral("%1: 내용을 읽을 수 없는 파일이라 고치지 않았습니다.").arg(error.path);
    case KeptFileError::Cause::Other:
        break;
    }
    // Other, or any cause not listed, shows the path with the raw detail.
    return QStringLiteral("%1: %2").arg(error.path, error.detail);
}

// Up to three texts, one per problem. A clean report gives an empty list, so FormShow shows
// nothing.
QStringList loadReportTexts(const KeptEntries::LoadReport& report)
{
    QStringList texts;
    if (report.movedAside)
        texts << QStringLiteral("보관된 상담결과 파일을 읽을 수 없어 다음 위치로 옮겨 두었습니다. 관리자에게 알려 "
                                "주십시오.\n")
                     + *report.movedAside;
    // Unreadable entries are reported with their file only when one was written. Without a file,
    // the recovery failures are reported instead.
    if (report.unreadable > 0 && report.recovered.path)
        texts << substitute(u"보관된 상담결과 중 읽을 수 없는 %d건을 다음 파일에 옮겨 두었습니다. 관리자에게 알려 "
                            u"주십시오.\n%s",
                            {qint64(report.unreadable), *report.recovered.path});
    if (!report.recovered.path && !report.recovered.failures.isEmpty())
        texts << QStringLiteral("보관된 상담결과 중 읽을 수 없는 것을 파일에 옮겨 두지 못했습니다. 관리자에게 알려 "
                                "주십시오.\n")
                     + failuresText(report.recovered.failures);
    return texts;
}

} // namespace orvane
