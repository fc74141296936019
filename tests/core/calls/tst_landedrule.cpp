// Whether a result landed, decided from the call's row alone: the cases an
// attacker of the write path makes (a lost answer, a late statement, another
// writer appending, editing, or writing the same words), without a server.
#include "core/calls/LandedRule.h"

#include <QTest>

using namespace orvane;

class tst_landedrule final : public QObject {
    Q_OBJECT

private slots:
    void decidedFromTheRow_data()
    {
        QTest::addColumn<QString>("composedOn");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("result2");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("landed");
        const QString before = QStringLiteral("/전 통화");
        const QString ours = QStringLiteral("부재중");
        // The entry's choice is 2 throughout.
        QTest::newRow("landed alone") << before << before + "/부재중" << 2 << ours << true;
        QTest::newRow("never arrived: the note as composed on") << before << before << 0 << ours << false;
        QTest::newRow("never arrived, the call already had our choice") << before << before << 2 << ours << false;
        QTest::newRow("never arrived, another writer appended other words")
            << before << before + "/남의 메모" << 0 << ours << false;
        QTest::newRow("landed, then another writer appended")
            << before << before + "/부재중/남의 메모" << 2 << ours << true;
        QTest::newRow("landed, then another writer wrote a result")
            << before << before + "/부재중/남의 메모" << 3 << ours << true;
        QTest::newRow("never arrived, another writer appended the same words with another choice")
            << before << before + "/부재중" << 3 << ours << false;
        QTest::newRow("landed, then another writer the same words with another choice")
            << before << before + "/부재중/부재중" << 3 << ours << true;
        QTest::newRow("never arrived, another writer the same words and choice: the note holds them")
            << before << before + "/부재중" << 2 << ours << true;
        QTest::newRow("never arrived, another writer longer words that start with ours")
            << before << before + "/부재중입니다" << 3 << ours << false;
        QTest::newRow("landed, then the earlier note edited") << before << "/前 통화/부재중" << 2 << ours << true;
        QTest::newRow("never arrived, the earlier note edited") << before << "/前 통화" << 0 << ours << false;
        QTest::newRow("an earlier entry with the same words is not this one") << "/부재중"
                                                                              << "/부재중" << 2 << ours << false;
        QTest::newRow("landed after an earlier entry with the same words") << "/부재중"
                                                                           << "/부재중/부재중" << 2 << ours << true;
        QTest::newRow("appended to a note that changed before it was sent again")
            << before << before + "/남의 메모/부재중" << 2 << ours << true;
        QTest::newRow("on a NULL note") << QString() << "/부재중" << 2 << ours << true;
        QTest::newRow("words with a slash of their own") << before << before + "/1/2" << 2 << "1/2" << true;
        // An entry without text appends a lone "/".
        QTest::newRow("without text: landed alone") << before << before + "/" << 2 << QString() << true;
        QTest::newRow("without text: landed, then another writer appended")
            << before << before + "//남의 메모" << 3 << QString() << true;
        QTest::newRow("without text: never arrived, another writer appended anything")
            << before << before + "/남의 메모" << 2 << QString() << false;
        QTest::newRow("without text: never arrived, another writer's empty entry with another choice")
            << before << before + "/" << 3 << QString() << false;
        const QString long40k(40'000, u'가');
        QTest::newRow("40,000 characters, landed") << before << before + u'/' + long40k << 2 << long40k << true;
        QTest::newRow("40,000 characters, never arrived") << before << before << 2 << long40k << false;
    }
    void decidedFromTheRow()
    {
        QFETCH(QString, composedOn);
        QFETCH(QString, note);
        QFETCH(int, result2);
        QFETCH(QString, words);
        QFETCH(bool, landed);
        const CallRow row{note, QStringLiteral("version"), result2, 0};
        QCOMPARE(resultLanded(row, {.note = words, .choice = 2, .done = false}, composedOn), landed);
    }

    void entriesAreCountedWhole_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << "/가나"
                              << "가" << 0;
        QTest::newRow("at the end and between") << "/가/나/가"
                                                << "가" << 2;
        QTest::newRow("empty entries") << "/가//나/"
                                       << "" << 2;
        QTest::newRow("an empty note") << ""
                                       << "" << 0;
    }
    void entriesAreCountedWhole()
    {
        QFETCH(QString, note);
        QFETCH(QString, words);
        QFETCH(int, count);
        QCOMPARE(entriesIn(note, words), count);
    }
};

QTEST_GUILESS_MAIN(tst_landedrule)
#include "tst_landedrule.moc"
