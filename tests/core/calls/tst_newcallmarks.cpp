/*
 * Drives one NewCallMarks object through scripted runs of opening, re-running and unmarking call
 * lists, then checks four things: which Ids end up marked, which it lists, whether it reports any
 * new call, and the count the last re-run returned. marks_data() writes each scenario as a single
 * "|"-separated string. marks() splits that string and applies the steps in order. It also keeps
 * its own copy of the last list, which serves as the reference for lists(). Order matters: an
 * opening clears every mark, and only a re-run reports additions.
 */
#include "core/calls/NewCallMarks.h"

#include <QTest>

using namespace orvane;

// Each case is a run of steps on one list, "|" between them: "open IDS",
// "rerun IDS" (Ids in the order the server gave them) and "unmark ID".
class tst_newcallmarks final : public QObject {
    Q_OBJECT

private slots:
    // Expected marks are written in ascending order because marks() scans Ids upward, so "rerun 1
    // 2 3 5 4" expects "4 5".
    void marks_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("newCalls"); // marked after the last step
        QTest::addColumn<int>("addedByLast");  // what the last re-run reported

        QTest::newRow("an opening marks none") << "open 3 1 2"
                                               << "" << 0;
        QTest::newRow("the same calls in another order") << "open 1 2 3 | rerun 3 2 1"
                                                         << "" << 0;
        QTest::newRow("calls at the end") << "open 1 2 3 | rerun 1 2 3 5 4"
                                          << "4 5" << 2;
        QTest::newRow("a call between others") << "open 1 3 | rerun 1 2 3"
                                               << "2" << 1;
        QTest::newRow("a mark stays while listed") << "open 1 2 | rerun 1 2 3 | rerun 1 2 3"
                                                   << "3" << 0;
        // Trace: the first re-run marks 3. The second drops 2, keeps 3 marked because it is still
        // listed, and marks 4. So the marks are "3 4", and the last re-run reports 1.
        QTest::newRow("marks add up") << "open 1 2 | rerun 2 3 | rerun 3 4"
                                      << "3 4" << 1;
        QTest::newRow("a mark goes with its call") << "open 1 2 | rerun 1 2 3 | rerun 1 2"
                                                   << "" << 0;
        // The re-run that drops 2 also drops its mark. When 2 is listed again it counts as new and
        // is reported.
        QTest::newRow("a call that comes back is new again") << "open 1 2 | rerun 1 | rerun 1 2"
                                                             << "2" << 1;
        QTest::newRow("unmarked stays unmarked") << "open 1 2 | rerun 1 2 3 | unmark 3 | rerun 1 2 3"
                                                 << "" << 0;
        // Unmarking leaves `added` alone, so the 1 comes from the re-run before it.
        QTest::newRow("unmarking a call not marked") << "open 1 2 | rerun 1 2 3 | unmark 2"
                                                     << "3" << 1;
        QTest::newRow("an opening clears the marks") << "open 1 2 | rerun 1 2 3 | open 1 2 3 4"
                                                     << "" << 0;
        // "open " splits to just the verb, so the opening gets an empty list.
        QTest::newRow("from an empty list") << "open | rerun 5"
                                            << "5" << 1;
        QTest::newRow("to an empty list") << "open 1 | rerun 1 2 | rerun"
                                          << "" << 0;
        // A cluster hands out Ids in steps of its size.
        QTest::newRow("Ids with gaps") << "open 1 4 7 | rerun 10 1 4 7"
                                       << "10" << 1;
    }

    void marks()
    {
        QFETCH(QString, steps);
        QFETCH(QString, newCalls);
        QFETCH(int, addedByLast);

        NewCallMarks marks;
        // Follows only open and rerun; unmark does not change which calls are listed.
        std::vector<qint64> listed;
        // An opening resets this to 0, so a case ending on "open" expects 0.
        qsizetype added = 0;
        for (const QString& step : steps.split(u'|')) {
            // Steps keep their blanks around "|"; SkipEmptyParts drops them. Every step must start
            // with a verb, or takeFirst fails.
            QStringList words = step.split(u' ', Qt::SkipEmptyParts);
            const QString verb = words.takeFirst();
            std::vector<qint64> ids;
            for (const QString& word : words)
                ids.push_back(word.toLongLong());
            if (verb == u"open") {
                listed = ids;
                marks.open(ids);
                added = 0;
            } else if (verb == u"rerun") {
                listed = ids;
                added = marks.rerun(ids);
            } else {
                // Any other verb must be "unmark", so a misspelt step fails the case instead of
                // being skipped.
                QCOMPARE(verb, QStringLiteral("unmark"));
                marks.unmark(ids.at(0));
            }
        }

        QStringList marked;
        // Ids 0 to 12 cover every Id in the data (the largest is 10). This catches stray marks,
        // and the ascending scan fixes the order of the joined string.
        for (qint64 id = 0; id <= 12; ++id) {
            if (marks.isNew(id))
                marked << QString::number(id);
            const bool inList = std::find(listed.cbegin(), listed.cend(), id) != listed.cend();
            // Checked for every scanned Id, so calls never listed must also report false.
            QVERIFY2(marks.lists(id) == inList, qPrintable(QStringLiteral("lists(%1)").arg(id)));
        }
        QCOMPARE(marked.join(u' '), newCalls);
        // anyNew must be true exactly when at least one mark is expected.
        QCOMPARE(marks.anyNew(), !newCalls.isEmpty());
        QCOMPARE(added, qsizetype(addedByLast));
    }
};

QTEST_APPLESS_MAIN(tst_newcallmarks)
#include "tst_newcallmarks.moc"
