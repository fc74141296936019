// What the counsellor is told of each outcome of a write, and which box says
// it; no server, no window.
#include "gui/main/WriteMessages.h"

#include <QTest>

using namespace orvane;

namespace {

using Kind = WriteOutcome::Kind;
using Box = WriteMessage::Box;

// Fills every field a message can draw on: id 42 shows up as "[42]", the reason follows a blank
// line, the entry's note text closes the note-bearing texts, and the kept and recovered paths
// appear as lines of their own. Rows then override single fields to reach other branches.
WriteOutcome outcome(Kind kind)
{
    WriteOutcome o;
    o.kind = kind;
    o.id = 42;
    o.reason = QStringLiteral("서버의 말");
    o.entry = {QStringLiteral("메모"), 2, false};
    o.kept.path = QStringLiteral("/w/OrvaneViewer.kept");
    o.recovered.path = QStringLiteral("/w/OrvaneViewer.recovered.txt");
    return o;
}

// Two file errors with different causes and paths. A row that lists both shows one "path: cause"
// line per error, in the order given.
const KeptFileError kFull{KeptFileError::Cause::DiskFull, QStringLiteral("/w/OrvaneViewer.kept"), {}};
const KeptFileError kLocked{KeptFileError::Cause::Locked, QStringLiteral("/s/OrvaneViewer.kept"), {}};

} // namespace

// Registered so the QTest data columns below can hold these types.
Q_DECLARE_METATYPE(WriteOutcome)
Q_DECLARE_METATYPE(WriteKind)
Q_DECLARE_METATYPE(WriteMessage::Box)

class tst_writemessages final : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an outcome and the kind of write, entering a result or marking done, with the
    // box, the exact text and whether the note is copied to the clipboard.
    void outcomeToMessage_data()
    {
        QTest::addColumn<WriteOutcome>("outcome");
        QTest::addColumn<WriteKind>("kind");
        QTest::addColumn<WriteMessage::Box>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("copyNote");
        const WriteKind result = WriteKind::Result;
        const WriteKind done = WriteKind::Done;
        // The opening shared by result rows whose input was kept. Done rows never use it.
        const QString keptHere = QStringLiteral("입력하신 내용은 보관해 두었으니, 이 상담자료에서 ");
        // A result that was written, cancelled or kept for later raises no box and has empty text.
        // addRow names each row by the enum's integer value.
        for (const Kind silent : {Kind::Written, Kind::Cancelled, Kind::KeptForLater})
            QTest::addRow("result, silent %d", int(silent))
                << outcome(silent) << result << Box::None << QString() << false;
        QTest::newRow("done, written") << outcome(Kind::Written) << done << Box::None << QString() << false;
        // The write succeeded but the reread failed: an error box that still carries the server's
        // reason after a blank line.
        QTest::newRow("result, written, list not read")
            << outcome(Kind::WrittenListNotRead) << result << Box::Error
            << "상담결과는 저장되었습니다. 목록을 다시 읽지 못했습니다.\n\n서버의 말" << false;
        QTest::newRow("done, written, list not read")
            << outcome(Kind::WrittenListNotRead) << done << Box::Error
            << "완료처리는 되었습니다. 목록을 다시 읽지 못했습니다.\n\n서버의 말" << false;
        QTest::newRow("result, not written")
            << outcome(Kind::NotWritten) << result << Box::Error
            << "상담결과를 저장하지 못했습니다.\n" + keptHere + "[결과입력]을 다시 눌러 저장해 주십시오.\n\n서버의 말"
            << false;
        // With contended set, the text ends in a sentence about the note being changed elsewhere,
        // and the server's reason is left out.
        WriteOutcome contended = outcome(Kind::NotWritten);
        contended.contended = true;
        QTest::newRow("result, not written: the note kept changing")
            << contended << result << Box::Error
            << "상담결과를 저장하지 못했습니다.\n" + keptHere
                   + "[결과입력]을 다시 눌러 저장해 주십시오.\n\n다른 곳에서 이 상담자료의 메모를 계속 고치고 있어 "
                     "덧붙이지 못했습니다."
            << false;
        // No path took the kept input, so the text warns that closing loses it. It lists each
        // failed file on its own line and then the reason.
        WriteOutcome inMemory = outcome(Kind::NotWritten);
        inMemory.kept = {std::nullopt, {kFull, kLocked}};
        QTest::newRow("result, not written, no file took it")
            << inMemory << result << Box::Error
            << "상담결과를 저장하지 못했습니다.\n입력하신 내용을 파일에 보관하지 못해 프로그램을 닫으면 사라집니다. "
               "닫기 전에 이 상담자료에서 [결과입력]을 다시 눌러 저장해 주십시오.\n"
               "/w/OrvaneViewer.kept: 디스크에 남은 공간이 없습니다.\n"
               "/s/OrvaneViewer.kept: 이 컴퓨터에서 실행 중인 다른 Orvane Viewer가 쓰고 있습니다.\n\n서버의 말"
            << false;
        // A done write that failed names no kept input.
        QTest::newRow("done, not written")
            << outcome(Kind::NotWritten) << done << Box::Error << "완료처리를 하지 못했습니다.\n\n서버의 말" << false;
        QTest::newRow("result, not known")
            << outcome(Kind::NotKnown) << result << Box::Error
            << "상담결과가 저장되었는지 확인하지 못했습니다.\n" + keptHere
                   + "[결과입력]을 다시 눌러 주십시오. 이미 저장되었으면 다시 저장하지 않습니다.\n\n서버의 말"
            << false;
        QTest::newRow("done, not known")
            << outcome(Kind::NotKnown) << done << Box::Error
            << "완료처리가 되었는지 확인하지 못했습니다. 목록을 다시 읽어 확인해 주십시오.\n\n서버의 말" << false;
        // For an undecided result, the text tells the counsellor how to choose at the next press
        // from whether the note already holds the result.
        QTest::newRow("result, undecided: the counsellor decides at the next press")
            << outcome(Kind::Undecided) << result << Box::Error
            << "상담결과가 저장되었는지 알 수 없습니다. 서버의 응답을 받지 못한 사이 다른 곳에서 이 상담자료의 메모가 "
               "바뀌어, 메모만으로는 알 수 없습니다.\n"
                   + keptHere
                   + "[결과입력]을 다시 눌러 주십시오. 보관된 결과가 다시 나타나면, 상세내역의 메모에 이 결과가 없을 "
                     "때만 확인을, 이미 있으면 취소를 눌러 주십시오.\n\n서버의 말"
            << false;
        // An undecided done write is not sent again, so a change made elsewhere is not
        // overwritten.
        QTest::newRow("done, undecided: not sent again")
            << outcome(Kind::Undecided) << done << Box::Error
            << "완료처리가 되었는지 알 수 없습니다. 서버의 응답을 받지 못한 사이 다른 곳에서 이 상담자료가 바뀌어, "
               "그 변경을 덮어쓰지 않도록 다시 보내지 않았습니다. 목록을 확인한 뒤 필요하면 [완료처리]를 다시 눌러 "
               "주십시오.\n\n서버의 말"
            << false;
        // CallGone turns the box plain and sets copyNote. The recovered path is shown, then the
        // note.
        QTest::newRow("result, call gone, recovered")
            << outcome(Kind::CallGone) << result << Box::Plain
            << "상담자료[42]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 아래 내용을 다음 파일에 옮겨 "
               "두었으며, 확인을 누르면 클립보드에도 복사됩니다.\n/w/OrvaneViewer.recovered.txt\n\n메모"
            << true;
        // With no recovered path, the failing file's error line takes the path's place, and the
        // note is still copied.
        WriteOutcome notRecovered = outcome(Kind::CallGone);
        notRecovered.recovered = {std::nullopt, {kFull}};
        QTest::newRow("result, call gone, no file took it")
            << notRecovered << result << Box::Plain
            << "상담자료[42]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 파일에도 옮겨 두지 못해 보관된 "
               "채로 남겨 둡니다. 확인을 누르면 아래 내용이 클립보드에 복사됩니다.\n/w/OrvaneViewer.kept: 디스크에 "
               "남은 공간이 없습니다.\n\n메모"
            << true;
        // A done write for a missing call carries no note and copies nothing.
        QTest::newRow("done, call gone") << outcome(Kind::CallGone) << done << Box::Plain
                                         << "상담자료[42]를 찾을 수 없어 저장하지 못했습니다." << false;
        QTest::newRow("result, already written") << outcome(Kind::AlreadyWritten) << result << Box::Plain
                                                 << "보관해 둔 상담결과는 이미 저장되어 있습니다.\n\n메모" << false;
        QTest::newRow("result, handled by another copy")
            << outcome(Kind::HandledElsewhere) << result << Box::Plain
            << "보관해 둔 이 상담결과는 이 컴퓨터에서 실행 중인 다른 Orvane Viewer가 먼저 처리했습니다. 상세내역에서 "
               "메모를 확인해 주십시오."
            << false;
        QTest::newRow("result, not listed")
            << outcome(Kind::NotListed) << result << Box::Plain
            << "상담자료[42]가 현재 목록에 없습니다. 보관된 입력 내용은 그대로 남아 있습니다." << false;
        // NotOpened with nothing recovered and a reason: the text is the reason alone.
        WriteOutcome notOpened = outcome(Kind::NotOpened);
        notOpened.recovered = {};
        QTest::newRow("result, not opened") << notOpened << result << Box::Error << "서버의 말" << false;
        // Used by the last row.
        WriteOutcome correctionWrittenDown = outcome(Kind::NotOpened);
        correctionWrittenDown.recovered = {QStringLiteral("/w/OrvaneViewer.recovered.txt"), {}};
        // Same as the row at 198 but with the reason cleared. This yields a fixed text saying the
        // kept files cannot be read now, not an empty message.
        WriteOutcome filesUnread = outcome(Kind::NotOpened);
        filesUnread.recovered = {};
        filesUnread.reason.clear();
        QTest::newRow("result, the kept files unreadable: nothing changed")
            << filesUnread << result << Box::Error
            << "보관된 상담결과 파일을 지금 읽을 수 없어 아무것도 바꾸지 않았습니다. 잠시 뒤 [결과입력]을 다시 눌러 "
               "주십시오."
            << false;
        // A correction that no file took: both the note and the reason are shown, and copyNote is
        // set.
        WriteOutcome correctionKept = outcome(Kind::NotOpened);
        correctionKept.recovered = {std::nullopt, {kFull}};
        QTest::newRow("result, a correction kept: no file took it down")
            << correctionKept << result << Box::Error
            << "보관해 둔 상담결과가 저장되었는지 확인하지 못해 고친 내용을 저장하지 않았습니다. 파일에도 옮겨 두지 "
               "못해 보관해 두었으며, 확인을 누르면 아래 내용이 클립보드에 복사됩니다.\n/w/OrvaneViewer.kept: 디스크에 "
               "남은 공간이 없습니다.\n\n메모\n\n서버의 말"
            << true;
        QTest::newRow("result, a correction written down: the kept entry's fate not read")
            << correctionWrittenDown << result << Box::Error
            << "보관해 둔 상담결과가 저장되었는지 확인하지 못해 고친 내용을 저장하지 않았습니다. 고친 내용은 다음 "
               "파일에 옮겨 두었으며, 확인을 누르면 클립보드에도 복사됩니다. 보관해 둔 결과는 다음 [결과입력] 때 다시 "
               "확인합니다.\n/w/OrvaneViewer.recovered.txt\n\n메모\n\n서버의 말"
            << true;
    }
    // All three fields of the message must match, so a box change or a text change each fails the
    // row.
    void outcomeToMessage()
    {
        QFETCH(WriteOutcome, outcome);
        QFETCH(WriteKind, kind);
        QFETCH(WriteMessage::Box, box);
        QFETCH(QString, text);
        QFETCH(bool, copyNote);
        const WriteMessage message = writeMessage(outcome, kind);
        QCOMPARE(message.box, box);
        QCOMPARE(message.text, text);
        QCOMPARE(message.copyNote, copyNote);
    }

    // The note closes the text after a blank line. The choice value 2 does not appear in it.
    void anOfferThatMayBeSavedAsksTheCounsellor()
    {
        QCOMPARE(maybeSavedOfferText({.note = QStringLiteral("부재중"), .choice = 2}),
                 QStringLiteral("보관해 둔 아래 상담결과가 이미 저장되었는지 알 수 없습니다. 보낸 뒤 다른 곳에서 이 "
                                "상담자료의 메모가 바뀌었습니다.\n상세내역의 메모를 확인해, 이 결과가 없으면 다음 "
                                "창에서 확인을, 이미 있으면 취소를 눌러 주십시오.\n\n부재중"));
    }

    // An empty report yields no texts. Each filled part adds one text, the moved-aside file first
    // and then the unreadable count with the recovered path.
    void whatTheStartFoundInTheKeptFiles()
    {
        KeptEntries::LoadReport report;
        QCOMPARE(loadReportTexts(report), QStringList());
        report.movedAside = QStringLiteral("/w/OrvaneViewer.kept.damaged-1");
        report.unreadable = 3;
        report.recovered = {QStringLiteral("/s/OrvaneViewer.recovered.txt"), {kFull}};
        QCOMPARE(loadReportTexts(report),
                 (QStringList{"보관된 상담결과 파일을 읽을 수 없어 다음 위치로 옮겨 두었습니다. 관리자에게 알려 "
                              "주십시오.\n/w/OrvaneViewer.kept.damaged-1",
                              "보관된 상담결과 중 읽을 수 없는 3건을 다음 파일에 옮겨 두었습니다. 관리자에게 알려 "
                              "주십시오.\n/s/OrvaneViewer.recovered.txt"}));
        // With no recovered path, a single text replaces the count with the failing file's error
        // line.
        report = {};
        report.recovered = {std::nullopt, {kFull}};
        QCOMPARE(loadReportTexts(report),
                 QStringList{"보관된 상담결과 중 읽을 수 없는 것을 파일에 옮겨 두지 못했습니다. 관리자에게 알려 "
                             "주십시오.\n/w/OrvaneViewer.kept: 디스크에 남은 공간이 없습니다."});
    }
};

// No window is needed, only the message functions.
QTEST_GUILESS_MAIN(tst_writemessages)
#include "tst_writemessages.moc"
