// Whether a result landed, decided from the call's row alone: the cases an
// attacker of the write path makes (a lost answer, a late statement, another
// writer appending, editing, or writing the same words), without a server.
#include "core/calls/LandedRule.h"

#include <QTest>

using namespace orvane;

// Registering Landing as a metatype lets it serve as a column of the QTest data table, for both
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Landing)

class tst_landedrule final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the note the send went on, the row's note as now read, its result2, the words
    // the entry appended and the verdict expected, with the entry's choice held at 2.
    void decidedFromTheRow_data()
    {
        QTest::addColumn<QString>("sentOn");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("result2");
        QTest::addColumn<QString>("words");
        QTest::addColumn<Landing>("landing");
        const QString before = QStringLiteral("/전 통화");
        const QString ours = QStringLiteral("부재중");
        constexpr Landing yes = Landing::Landed;
        constexpr Landing no = Landing::NotLanded;
        constexpr Landing unknown = Landing::Unknown;
        // The entry's choice is 2 throughout.
        QTest::newRow("landed alone") << before << before + "/부재중" << 2 << ours << yes;
        // While the note still equals the note sent on, the verdict is NotLanded whatever result2
        // holds, here 0, 2 or 3.
        QTest::newRow("never arrived: the note as sent on") << before << before << 0 << ours << no;
        QTest::newRow("never arrived, the call already had our choice") << before << before << 2 << ours << no;
        QTest::newRow("never arrived, another writer changed the result only") << before << before << 3 << ours << no;
        // A note sent on that already ends in "/부재중" is not proof: only sentOn + "/" + words, here
        // "/부재중/부재중", counts as landed.
        QTest::newRow("an earlier entry with the same words is not this one") << "/부재중"
                                                                              << "/부재중" << 2 << ours << no;
        QTest::newRow("landed after an earlier entry with the same words") << "/부재중"
                                                                           << "/부재중/부재중" << 2 << ours << yes;
        // With a null note sent on, the landed note is just "/" followed by the words.
        QTest::newRow("on a NULL note") << QString() << "/부재중" << 2 << ours << yes;
        // The words are matched as one whole suffix, so a slash inside them, as in "1/2", does not
        // split them.
        QTest::newRow("words with a slash of their own") << before << before + "/1/2" << 2 << "1/2" << yes;
        // Empty words still leave their separating slash, so the landed note is sentOn + "/".
        QTest::newRow("without text: landed alone") << before << before + "/" << 2 << QString() << yes;
        const QString long40k(40'000, u'가');
        QTest::newRow("40,000 characters, landed") << before << before + u'/' + long40k << 2 << long40k << yes;
        QTest::newRow("40,000 characters, never arrived") << before << before << 2 << long40k << no;
        // Another writer changed the row: theirs alone and ours followed by
        // theirs may be the same row, so it never counts as landed.
        QTest::newRow("theirs starts with our words: '/부재중' + '/문자 남김'")
            << before << before + "/부재중/문자 남김" << 2 << ours << unknown;
        QTest::newRow("without text, theirs starts with a slash")
            << before << before + "//안내 http://a.b" << 2 << QString() << unknown;
        QTest::newRow("other words appended") << before << before + "/남의 메모" << 2 << ours << unknown;
        // The appended words match, but result2 differs from the entry's choice of 2, so the row
        // cannot be told apart from another writer's change.
        QTest::newRow("the same words, another choice") << before << before + "/부재중" << 3 << ours << unknown;
        QTest::newRow("the same words twice, another choice")
            << before << before + "/부재중/부재중" << 3 << ours << unknown;
        QTest::newRow("longer words that start with ours")
            << before << before + "/부재중입니다" << 2 << ours << unknown;
        // Once the part sent on is edited, the note no longer starts with it, and even result2 0
        // gives Unknown rather than NotLanded.
        QTest::newRow("the earlier note edited") << before << "/前 통화/부재중" << 2 << ours << unknown;
        QTest::newRow("the earlier note edited, nothing appended") << before << "/前 통화" << 0 << ours << unknown;
        QTest::newRow("words added without a slash") << before << before + "/부재중 (확인)" << 2 << ours << unknown;
    }
    void decidedFromTheRow()
    {
        QFETCH(QString, sentOn);
        QFETCH(QString, note);
        QFETCH(int, result2);
        QFETCH(QString, words);
        QFETCH(Landing, landing);
        // Only the note and result2 vary; the other two CallRow members stay fixed in every row.
        const CallRow row{note, QStringLiteral("version"), result2, 0};
        QCOMPARE(landingOf(row, {.note = words, .choice = 2, .done = false}, sentOn), landing);
    }
};

QTEST_GUILESS_MAIN(tst_landedrule)
#include "tst_landedrule.moc"
