/*
 * Tests the string helpers from Develop.h: phone-number hyphenation, fixed-width time and date
 * strings, trimming a time to hours and minutes, record counts in a given locale, and %s/%d
 * substitution. Each data-driven slot pairs a _data function that fills rows with a body that
 * fetches the columns and compares one call. The no-argument forms are checked against the clock
 * read on both sides of the call.
 */
#include "core/develop/Develop.h"

#include <QTest>

using namespace orvane;

class tst_develop final : public QObject {
    Q_OBJECT

private slots:
    void addToHiphone_data();
    void addToHiphone();
    void time5Str_data();
    void time5Str();
    void lDate5Str_data();
    void lDate5Str();
    void noArgumentFormsUseTheLocalClock();
    void hoursAndMinutes_data();
    void hoursAndMinutes();
    void recordCountFormat_data();
    void recordCountFormat();
    void substitutionTakesValuesInOrderAndNeverRescansThem();
};

void tst_develop::addToHiphone_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // The last four digits form the final group in every row longer than four characters. A
    // leading 02 gives a two-digit head and any other leading 0 a three-digit head, so 031123456
    // leaves "12" in the middle.
    QTest::newRow("mobile") << "01012345678"
                            << "010-1234-5678";
    QTest::newRow("seoul 10") << "0212345678"
                              << "02-1234-5678";
    QTest::newRow("seoul 9") << "021234567"
                             << "02-123-4567";
    QTest::newRow("area 10") << "0311234567"
                             << "031-123-4567";
    QTest::newRow("area 9") << "031123456"
                            << "031-12-3456";
    // Eight digits starting 02 take no middle group: the first four become the head.
    QTest::newRow("seoul 8 is head-last4") << "02123456"
                                           << "0212-3456";
    QTest::newRow("service number") << "15881234"
                                    << "1588-1234";
    // With no leading zero there is no area split: everything before the last four digits is one
    // head, e.g. 1234567890 gives 123456-7890 and 12345 gives 1-2345.
    QTest::newRow("no leading zero") << "1234567890"
                                     << "123456-7890";
    QTest::newRow("five") << "12345"
                          << "1-2345";
    QTest::newRow("four unchanged") << "1234"
                                    << "1234";
    QTest::newRow("empty") << ""
                           << "";
    // Existing hyphens are kept as ordinary characters. Head 010, tail 5678 and middle "-1234-"
    // are joined by two new hyphens, which doubles them.
    QTest::newRow("already hyphenated") << "010-1234-5678"
                                        << "010--1234--5678";
}

void tst_develop::addToHiphone()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(AddToHiphone(input), expected);
}

void tst_develop::time5Str_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("midnight") << QTime(0, 0) << "00:00:00";
    // The milliseconds are dropped, not rounded: .999 still yields 07.
    QTest::newRow("ms dropped") << QTime(9, 5, 7, 999) << "09:05:07";
    QTest::newRow("last second") << QTime(23, 59, 59) << "23:59:59";
}

void tst_develop::time5Str()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(GetTime5Str(time), expected);
}

void tst_develop::lDate5Str_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");

    const QTime noon(12, 0);
    QTest::newRow("today") << QDateTime(QDate(2024, 5, 9), noon) << 0 << "2024-05-09";
    // A year below 1000 is padded to four characters with a blank, not a zero.
    QTest::newRow("year below 1000 blank-padded") << QDateTime(QDate(987, 1, 1), noon) << 1 << " 987-01-02";
    QTest::newRow("back across the year") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << -1 << "2023-12-31";
    // Fifteen days back from 15 March reach 28 Feb, twenty-eight more reach 31 Jan, and the last
    // two reach 29 Jan.
    QTest::newRow("back over a month") << QDateTime(QDate(2023, 3, 15), noon) << -45 << "2023-01-29";
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 28), QTime(23, 59, 59)) << 1 << "2024-02-29";
    QTest::newRow("no leap day") << QDateTime(QDate(2023, 2, 28), noon) << 1 << "2023-03-01";
}

void tst_develop::lDate5Str()
{
    QFETCH(QDateTime, now);
    QFETCH(int, days);
    QFETCH(QString, expected);
    QCOMPARE(GetLDate5Str(now, days), expected);
}

void tst_develop::noArgumentFormsUseTheLocalClock()
{
    // Read the clock on both sides so a second or midnight tick in between
    // cannot make this fail.
    const QDateTime before = QDateTime::currentDateTime();
    const QString time = GetTime5Str();
    // The one-argument form takes its offset in days from today's local date.
    const QString date = GetLDate5Str(-1);
    const QDateTime after = QDateTime::currentDateTime();

    QVERIFY2(time == before.time().toString(u"hh:mm:ss") || time == after.time().toString(u"hh:mm:ss"),
             qPrintable(time));
    QVERIFY2(date == before.date().addDays(-1).toString(u"yyyy-MM-dd")
                 || date == after.date().addDays(-1).toString(u"yyyy-MM-dd"),
             qPrintable(date));
}

void tst_develop::hoursAndMinutes_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("seconds dropped") << "07:05:09"
                                     << "07:05";
    // Hours wrap at 24, so 25:30 shows as 01:30.
    QTest::newRow("hours past a day wrap") << "25:30:00"
                                           << "01:30";
    QTest::newRow("no seconds") << "13:05"
                                << "13:05";
    // A negative time, text that is not a time, and empty input all give an empty string.
    QTest::newRow("negative") << "-01:30:00"
                              << "";
    QTest::newRow("not a time") << "noon"
                                << "";
    QTest::newRow("empty (NULL)") << ""
                                  << "";
}

void tst_develop::hoursAndMinutes()
{
    QFETCH(QString, time);
    QFETCH(QString, expected);
    // The slot has the same name, so the free function must be qualified or member lookup would
    // find the slot.
    QCOMPARE(orvane::hoursAndMinutes(time), expected);
}

void tst_develop::recordCountFormat_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("thousand") << 1000 << "1,000";
    // Up to eight digits the count is grouped by the locale. From nine digits on it switches to an
    // exponent form with at most eight significant digits, e.g. 123456789 becomes 1.2345679E8 and
    // 1000000000 becomes 1E9, with no trailing zeros.
    QTest::newRow("eight digits") << 99999999 << "99,999,999";
    QTest::newRow("nine digits") << 123456789 << "1.2345679E8";
    QTest::newRow("round") << 1000000000 << "1E9";
}

void tst_develop::recordCountFormat()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    // The locale is fixed to US English so that the expected comma does not depend on the machine
    // running the test.
    QCOMPARE(formatRecordCount(count, QLocale(QLocale::English, QLocale::UnitedStates)), text);
}

void tst_develop::substitutionTakesValuesInOrderAndNeverRescansThem()
{
    // Values fill markers left to right, each by its own kind. The "%d" put into the first %s is
    // not scanned again, and -5 goes into the %d.
    QCOMPARE(substitute(u"a=%s b=%d c=%s", {QStringLiteral("%d"), qint64(-5), QStringLiteral("%s")}),
             QStringLiteral("a=%d b=-5 c=%s"));
    // A marker of the other kind, or one with no value left, is kept as written.
    QCOMPARE(substitute(u"%d %s 100%", {QStringLiteral("x")}), QStringLiteral("%d x 100%"));
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(tst_develop)
#include "tst_develop.moc"
