#include "gui/main/WriteMessages.h"

#include "core/calls/CallUpdates.h"

namespace orvane {
namespace {

// Where the typed entry waits, for a result that did not land or may not have.
QString whereTheEntryWaits(const WriteNotConfirmed& error, bool mayHaveLanded)
{
    const QString again =
        mayHaveLanded ? QStringLiteral("[결과입력]을 다시 눌러 주십시오. 이미 저장되었으면 다시 저장하지 않습니다.")
                      : QStringLiteral("[결과입력]을 다시 눌러 저장해 주십시오.");
    if (!error.keepFailure())
        return QStringLiteral("입력하신 내용은 보관해 두었으니, 이 상담자료에서 ") + again;
    return QStringLiteral(
               "입력하신 내용을 파일에 보관하지 못해 프로그램을 닫으면 사라집니다. 닫기 전에 이 상담자료에서 ")
           + again + u'\n' + *error.keepFailure();
}

} // namespace

QString notConfirmedText(const WriteNotConfirmed& error, WriteKind kind)
{
    const bool result = kind == WriteKind::Result;
    QString what;
    switch (error.landed()) {
    case WriteNotConfirmed::Landed::Yes:
        what = result ? QStringLiteral("상담결과는 저장되었습니다. 목록을 다시 읽지 못했습니다.")
                      : QStringLiteral("완료처리는 되었습니다. 목록을 다시 읽지 못했습니다.");
        break;
    case WriteNotConfirmed::Landed::No:
        what = result ? QStringLiteral("상담결과를 저장하지 못했습니다.\n") + whereTheEntryWaits(error, false)
                      : QStringLiteral("완료처리를 하지 못했습니다.");
        break;
    case WriteNotConfirmed::Landed::Unknown:
        what = result
                   ? QStringLiteral("상담결과가 저장되었는지 확인하지 못했습니다.\n") + whereTheEntryWaits(error, true)
                   : QStringLiteral("완료처리가 되었는지 확인하지 못했습니다. 목록을 다시 읽어 확인해 주십시오.");
        break;
    }
    return what + QStringLiteral("\n\n") + error.text();
}

} // namespace orvane
