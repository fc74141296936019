// The database layer against the real servers: the statements as sent, the
// text boundary, escaping, answers and connection failures.
#include "core/data/Connection.h"
#include "core/data/DbError.h"
#include "core/data/SqlQuery.h"
#include "core/data/Statements.h"
#include "core/platform/TextCodec.h"
#include "support/TestDb.h"

#include <mysql.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

// A cell as the tables below write it: NULL, or its exact bytes.
const QByteArray kNull;
// The explicit size keeps zero bytes: ("a\0b", 3) stays three bytes instead of stopping at the
// first zero.
QByteArray bytes(const char* text, qsizetype size)
{
    return QByteArray(text, size);
}

// The cell lengths the client library itself reports for a statement, row by
// row, on a connection of the test's own; -1 for NULL.
QList<QList<qint64>> libraryLengths(const QByteArray& statement)
{
    // Uses the C client library directly, with the program's own host, account and character set.
    // The lengths it reports are therefore an independent reference for ResultSet's cells.
    const ConnectionProfile profile = ConnectionProfile::counselling(kCounsellingHost);
    // The deleter closes the handle on every return; qFatal ends the process, so the failure path
    // needs no cleanup.
    const std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), &mysql_close);
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    // The same character set as the program's connection, so the server sends the same bytes and
    // Hangul lengths agree.
    mysql_options(handle.get(), MYSQL_SET_CHARSET_NAME, ConnectionProfile::characterSet);
    // Forces TCP, so the host is reached over the network and never through a local socket.
    mysql_options(handle.get(), MYSQL_OPT_PROTOCOL, &tcp);
    if (!mysql_real_connect(handle.get(), qPrintable(profile.host), qPrintable(profile.account),
                            profile.password.toUtf8().constData(), qPrintable(profile.database), profile.port, nullptr,
                            0)
        || mysql_real_query(handle.get(), statement.constData(), static_cast<unsigned long>(statement.size())) != 0)
        qFatal("the client library failed: %s", mysql_error(handle.get()));
    // mysql_store_result buffers the whole answer, which mysql_fetch_lengths needs for each
    // fetched row.
    const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(handle.get()),
                                                                          &mysql_free_result);
    QList<QList<qint64>> rows;
    const unsigned int columns = mysql_num_fields(result.get());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        QList<qint64>& out = rows.emplace_back();
        for (unsigned int c = 0; c < columns; ++c)
            out.append(row[c] ? qint64(lengths[c]) : -1);
    }
    return rows;
}

} // namespace

class tst_data : public QObject {
    Q_OBJECT

private:
    qint64 insertCall(const QString& note)
    {
        Connection& db = counsellingDb();
        // The note is escaped by the connection itself, so each test below exercises the program's
        // escaping.
        return insert(db, QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1','%1')").arg(db.escape(note)));
    }

    QString storedNote(qint64 id) { return stored(id, "note"); }
    // The note's version as the write path reads it just before an append.
    static QString noteVersion(qint64 id)
    {
        // callRow returns the row with its noteVersion column, which is read by name here.
        const ResultSet row = counsellingDb().query(statements::callRow(id).text);
        return row.text(0, row.column(u"noteVersion"));
    }

private slots:
    // Empties the counselling tables before every test, so Ids, counts and versions start fresh.
    void init() { clearCounselling(); }

    void allHangulSyllablesRoundTrip()
    {
        QString syllables;
        // 0xAC00 to 0xD7A3 is the whole Hangul syllable block: 0xD7A3 - 0xAC00 + 1 = 11172
        // characters.
        for (char16_t c = 0xAC00; c <= 0xD7A3; ++c)
            syllables += QChar(c);
        QCOMPARE(syllables.size(), 11172);
        const qint64 id = insertCall(syllables);
        QCOMPARE(storedNote(id), syllables);
        // The server holds them as euckr, not as something it would mangle.
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT CHAR_LENGTH(note) FROM admit WHERE Id=%1").arg(id)),
                 QStringLiteral("11172"));
    }

    void hostileTextsStoredExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophes") << QStringLiteral("it's '' a 'note'");
        QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\ \\' \\\\");
        QTest::newRow("injection") << QStringLiteral("' OR '1'='1");
        QTest::newRow("quotes and controls") << QStringLiteral("\"q\" \r\n\t %s %d %1 ; -- ");
        QTest::newRow("korean") << QStringLiteral("상담 메모: '보호자' 연락 \\ 요청");
        // 512 * 1024 syllables at two euckr bytes each make 1,048,576 bytes, plus a quote and a
        // backslash at the very end.
        QTest::newRow("one megabyte") << QString(512 * 1024, QChar(u'가')) + QStringLiteral("'\\");
    }
    void hostileTextsStoredExactly()
    {
        QFETCH(QString, text);
        // An empty note, not NULL, so the append yields "/" followed by the text.
        const qint64 id = insertCall(QString());
        const Statement update = statements::resultUpdate(counsellingDb(), 1, 0, text, id, noteVersion(id));
        // execute returns the affected row count; 1 means the version read at 202 still matched.
        QCOMPARE(counsellingDb().execute(update.text), quint64(1));
        QCOMPARE(storedNote(id), u'/' + text);
        // The same statement again finds the note changed: it appends nothing.
        QCOMPARE(counsellingDb().execute(update.text), quint64(0));
        QCOMPARE(storedNote(id), u'/' + text);
    }

    void nullNoteTakesTheEntry()
    {
        const qint64 id = insert(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1',NULL)"));
        const QString version = noteVersion(id);
        // Through IFNULL a NULL note has the empty version, and the append treats NULL as the
        // empty note.
        QCOMPARE(version, QString());
        counsellingDb().execute(
            statements::resultUpdate(counsellingDb(), 3, 1, QStringLiteral("첫 메모"), id, version).text);
        QCOMPARE(storedNote(id), QStringLiteral("/첫 메모"));
    }

    void theNoteVersionIsItsBytes()
    {
        // The column's collation takes these notes for equal; the append
        // does not: a note edited in case or trailing blanks is another.
        const qint64 id = insertCall(QStringLiteral("/Abc"));
        const QString version = noteVersion(id);
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='/abc ' WHERE Id=%1").arg(id));
        // The comparison uses the collation and returns 1, even though the bytes differ in case
        // and in the trailing blank.
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT note='/Abc' FROM admit WHERE Id=%1").arg(id)),
                 QStringLiteral("1"));
        // The version was taken from "/Abc" (prefix "4:"), so the new bytes no longer match and
        // nothing is appended.
        QCOMPARE(counsellingDb().execute(
                     statements::resultUpdate(counsellingDb(), 1, 0, QStringLiteral("뒤"), id, version).text),
                 quint64(0));
        QCOMPARE(storedNote(id), QStringLiteral("/abc "));
        QVERIFY(noteVersion(id) != version);
        // A version is the byte LENGTH, a colon and the hex SHA-256; "/abc " is 5 bytes, hence
        // "5:".
        QCOMPARE(noteVersion(id),
                 QStringLiteral("5:") + QCryptographicHash::hash("/abc ", QCryptographicHash::Sha256).toHex());
    }

    void unencodableTextIsRefusedBeforeSending()
    {
        const qint64 id = insertCall(QStringLiteral("원래"));
        const QString emoji = QStringLiteral("메모 😀 끝");
        // The emoji lies outside euckr; firstUnencodable names the first such character.
        QCOMPARE(codec::firstUnencodable(emoji), std::optional<QString>(QStringLiteral("😀")));
        try {
            (void)statements::resultUpdate(counsellingDb(), 1, 1, emoji, id, QString());
            QFAIL("an emoji was accepted");
        } catch (const UnencodableTextError& error) {
            QCOMPARE(error.character(), QStringLiteral("😀"));
            QVERIFY(error.text().contains(QStringLiteral("😀")));
        }
        // A statement holding it is not sent either, so nothing changes.
        QVERIFY_THROWS_EXCEPTION(
            UnencodableTextError,
            counsellingDb().execute(QStringLiteral("UPDATE admit SET note='😀' WHERE Id=%1").arg(id)));
        QCOMPARE(storedNote(id), QStringLiteral("원래"));
    }

    void answersReadByNameWithNullsAndWideIds()
    {
        Connection& db = counsellingDb();
        // 2000000000 is close to the signed 32-bit limit, and the three NULL columns test NULL
        // reading.
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode,number,done,note) VALUES(2000000000,'U1',NULL,NULL,NULL)"));
        SqlQuery q(db);
        // 9876543210 does not fit in 32 bits, so it has to be read as a 64-bit value.
        q.setStatement({QStringLiteral("SELECT Id, uCode, number, done, note, 9876543210 AS big FROM admit"), {}});
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // The record number starts at 1 after open.
        QCOMPARE(q.recNo(), 1);
        // Names are matched regardless of case: "id", "BIG" and "UCODE" all find their columns.
        QCOMPARE(q.integer(u"id"), qint64(2000000000));
        QCOMPARE(q.integer(u"BIG"), qint64(9876543210));
        QCOMPARE(q.text(u"UCODE"), QStringLiteral("U1"));
        // A NULL read as an integer gives 0, and a NULL read as text gives the null string.
        QCOMPARE(q.integer(u"done"), qint64(0));
        QCOMPARE(q.text(u"number"), QString());
        QVERIFY(q.text(u"note").isEmpty());
        // An unknown column name throws instead of returning an empty value.
        QVERIFY_THROWS_EXCEPTION(DbError, (void)q.text(u"missing"));
    }

    // Cells are read without a length table; NULL must stay apart from the
    // empty text, a NULL must not cut its neighbours short, and bytes are
    // counted, not scanned up to a zero.
    void cellsKeepTheirExactBytes_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QList<QByteArrayList>>("rows");
        // Converted by the program's codec, so the expected bytes are the euckr form that
        // REPEAT('가', 40000) returns.
        const QByteArray hangul = codec::toServer(QString(40000, QChar(u'가')));
        QTest::newRow("NULL after a value")
            << QStringLiteral("SELECT 'ab', NULL, 'c'") << QList<QByteArrayList>{{"ab", kNull, "c"}};
        QTest::newRow("NULLs at both ends")
            << QStringLiteral("SELECT NULL, 'x', NULL") << QList<QByteArrayList>{{kNull, "x", kNull}};
        QTest::newRow("empty beside NULL")
            << QStringLiteral("SELECT '', NULL, NULL, ''") << QList<QByteArrayList>{{"", kNull, kNull, ""}};
        // Hex literals put zero bytes at the start, the middle and the end of cells.
        QTest::newRow("zero bytes inside")
            << QStringLiteral("SELECT X'00', X'610062', NULL, X'0000'")
            << QList<QByteArrayList>{{bytes("\0", 1), bytes("a\0b", 3), kNull, bytes("\0\0", 2)}};
        QTest::newRow("only NULLs") << QStringLiteral("SELECT NULL, NULL") << QList<QByteArrayList>{{kNull, kNull}};
        QTest::newRow("long cell") << QStringLiteral("SELECT REPEAT('가', 40000), NULL, 'z'")
                                   << QList<QByteArrayList>{{hangul, kNull, "z"}};
        QTest::newRow("rows apart") << QStringLiteral(
            "SELECT 'a' c1, NULL c2 UNION ALL SELECT NULL, 'bb' UNION ALL SELECT '', ''")
                                    << QList<QByteArrayList>{{"a", kNull}, {kNull, "bb"}, {"", ""}};
    }
    void cellsKeepTheirExactBytes()
    {
        QFETCH(QString, select);
        QFETCH(QList<QByteArrayList>, rows);
        const ResultSet answer = counsellingDb().query(select);
        // The statement is converted to server bytes first, just as the program's connection sends
        // it.
        const QList<QList<qint64>> lengths = libraryLengths(codec::toServer(select));
        QCOMPARE(answer.rowCount(), rows.size());
        QCOMPARE(lengths.size(), rows.size());
        for (int r = 0; r < answer.rowCount(); ++r) {
            QCOMPARE(answer.columnCount(), rows[r].size());
            for (int c = 0; c < answer.columnCount(); ++c) {
                const QByteArray& expected = rows[r][c];
                const QByteArrayView cell = answer.raw(r, c);
                QCOMPARE(answer.isNull(r, c), expected.isNull());
                QCOMPARE(cell.isNull(), expected.isNull());
                // A NULL cell is a null view of size 0; any other cell must have exactly the
                // length the library reports.
                QCOMPARE(qint64(cell.size()), expected.isNull() ? 0 : lengths[r][c]);
                QCOMPARE(lengths[r][c], expected.isNull() ? -1 : qint64(expected.size()));
                QCOMPARE(cell.toByteArray(), expected);
            }
        }
    }

    void integersAreReadExactly_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        // NULL is accepted and reads as 0.
        QTest::newRow("NULL") << QStringLiteral("NULL") << true << qint64(0);
        QTest::newRow("zero") << QStringLiteral("'0'") << true << qint64(0);
        QTest::newRow("negative") << QStringLiteral("'-42'") << true << qint64(-42);
        QTest::newRow("leading zeros") << QStringLiteral("'007'") << true << qint64(7);
        QTest::newRow("18 digits") << QStringLiteral("'999999999999999999'") << true << qint64(999999999999999999);
        QTest::newRow("largest") << QStringLiteral("'9223372036854775807'") << true
                                 << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QStringLiteral("'-9223372036854775808'") << true
                                  << std::numeric_limits<qint64>::min();
        // One past the largest qint64 is refused rather than wrapped around.
        QTest::newRow("too large") << QStringLiteral("'9223372036854775808'") << false << qint64(0);
        QTest::newRow("empty") << QStringLiteral("''") << false << qint64(0);
        QTest::newRow("sign alone") << QStringLiteral("'-'") << false << qint64(0);
        // Only digits with an optional leading minus are accepted, so "+1", " 1" and "1.5" all
        // fail.
        QTest::newRow("plus sign") << QStringLiteral("'+1'") << false << qint64(0);
        QTest::newRow("letter") << QStringLiteral("'12a'") << false << qint64(0);
        QTest::newRow("space") << QStringLiteral("' 1'") << false << qint64(0);
        QTest::newRow("decimal") << QStringLiteral("'1.5'") << false << qint64(0);
    }
    void integersAreReadExactly()
    {
        QFETCH(QString, cell);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        // Each value is a quoted string, so the server sends text and the program does the
        // parsing.
        const ResultSet answer = counsellingDb().query(QStringLiteral("SELECT %1").arg(cell));
        // The same cell as a key column, read while the answer is indexed.
        const QString asKey = QStringLiteral("SELECT NULL AS before_key, %1 AS k, NULL AS after_key").arg(cell);
        if (valid) {
            QCOMPARE(answer.integer(0, 0), value);
            // The key is named "K" while the column is "k", so the key name is also matched
            // regardless of case.
            QCOMPARE(counsellingDb().query(asKey, u"K").takeKeys(), std::vector<qint64>{value});
        } else {
            QVERIFY_THROWS_EXCEPTION(DbError, (void)answer.integer(0, 0));
            // Keys are parsed while the answer is indexed, so a bad key already fails inside
            // query.
            QVERIFY_THROWS_EXCEPTION(DbError, (void)counsellingDb().query(asKey, u"k"));
        }
    }

    // Rows are found by walking the library's row list from a kept mark or
    // from the row read last: every order must land on the right row.
    void rowsAreFoundInAnyOrder()
    {
        const int rows = 1000;
        // MariaDB's sequence table gives seq 1 to 1000. Every third value is NULL; the rest repeat
        // 'x' seq % 7 times, so seq 7 gives the empty text, not NULL.
        ResultSet answer = counsellingDb().query(
            QStringLiteral("SELECT seq, IF(seq % 3 = 0, NULL, REPEAT('x', seq % 7)) FROM seq_1_to_%1").arg(rows),
            u"SEQ");
        QCOMPARE(answer.rowCount(), rows);
        // The key column's numbers, read while the rows were indexed, in order.
        std::vector<qint64> keys = answer.takeKeys();
        QCOMPARE(keys.size(), std::size_t(rows));
        for (int row = 0; row < rows; ++row)
            QCOMPARE(keys[std::size_t(row)], qint64(row + 1));
        // takeKeys hands the keys over once; a second call returns nothing.
        QVERIFY(answer.takeKeys().empty());
        // Naming a key column the answer lacks yields no keys, not an error.
        QVERIFY(counsellingDb().query(QStringLiteral("SELECT 1 AS one"), u"Id").takeKeys().empty());
        QList<int> order;
        for (int row = rows - 1; row >= 0; --row) // backwards, each a step behind the last
            order.append(row);
        for (int row = 0; row < rows; row += 7) // forwards, across marks
            order.append(row);
        for (int i = 0; i < rows; ++i) // scattered
            order.append(int((i * 7919L) % rows));
        // Neighbouring rows in both directions, plus jumps between the two ends.
        order.append({31, 32, 33, 0, 999, 998, 64, 63});
        for (const int row : std::as_const(order)) {
            const int seq = row + 1;
            QCOMPARE(answer.integer(row, 0), qint64(seq));
            QCOMPARE(answer.isNull(row, 1), seq % 3 == 0);
            QCOMPARE(answer.raw(row, 1).toByteArray(), seq % 3 == 0 ? QByteArray() : QByteArray(seq % 7, 'x'));
        }
    }

    void refreshKeepsTheRecordByKey()
    {
        Connection& db = counsellingDb();
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(10,'U1'),(20,'U1'),(30,'U1')"));
        SqlQuery q(db);
        q.setStatement({QStringLiteral("SELECT Id FROM admit ORDER BY Id"), {}});
        q.open();
        // The rows are 10, 20 and 30, so record 2 is Id 20.
        q.setRecNo(2);
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(5,'U1')"));
        // Inserting Id 5 gives the order 5, 10, 20, 30; refresh finds Id 20 again, now at record
        // 3.
        q.refresh(u"Id");
        QCOMPARE(q.recNo(), 3);
        QCOMPARE(q.integer(u"Id"), qint64(20));
        // Found again when it moves up as well.
        exec(db, QStringLiteral("DELETE FROM admit WHERE Id IN (5,10)"));
        q.refresh(u"Id");
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.integer(u"Id"), qint64(20));
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(5,'U1'),(10,'U1')"));
        q.refresh(u"Id");
        QCOMPARE(q.recNo(), 3);
        exec(db, QStringLiteral("DELETE FROM admit WHERE Id=20"));
        q.refresh(u"Id");
        // Id 20 is gone, leaving 5, 10, 30, so the position falls back to record 1.
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.recordCount(), 3);
    }

    void updatesReportMatchedRows()
    {
        const qint64 id = insertCall(QString());
        Connection& db = counsellingDb();
        // Column 1 of callRow is the note version.
        const QString version = db.query(statements::callRow(id).text).text(0, 1);
        QCOMPARE(db.execute(statements::doneUpdate(db, id, version).text), quint64(1));
        // Already done: the row is matched though nothing changes.
        QCOMPARE(db.execute(statements::doneUpdate(db, id, version).text), quint64(1));
        // An Id that does not exist matches no row.
        QCOMPARE(db.execute(statements::doneUpdate(db, id + 1000, version).text), quint64(0));
        // A stale version also matches no row, so an update cannot overwrite an edit made since
        // the read.
        QCOMPARE(db.execute(statements::doneUpdate(db, id, QStringLiteral("1:x")).text), quint64(0));
    }

    void connectFailuresCarryTheClientText()
    {
        Connection c;
        try {
            c.connect(ConnectionProfile::counselling(kUnreachableHost));
            QFAIL("connected to an address where nothing listens");
        } catch (const DbError& error) {
            // The error text has to name the address that failed.
            QVERIFY2(error.text().contains(kUnreachableHost), qPrintable(error.text()));
        }
        QVERIFY(!c.isConnected());
        // Escaping needs no live connection; a quote becomes backslash-quote.
        QCOMPARE(c.escape(QStringLiteral("it's")), QStringLiteral("it\\'s"));
        // An empty address would reach a local server through the socket.
        QVERIFY_THROWS_EXCEPTION(DbError, c.connect(ConnectionProfile::counselling(QString())));
        // Querying a connection that never connected throws instead of going further.
        QVERIFY_THROWS_EXCEPTION(DbError, (void)c.query(QStringLiteral("SELECT 1")));
    }

    void serverErrorsCarryTheServerText()
    {
        try {
            (void)counsellingDb().query(QStringLiteral("SELECT * FROM 없는표"));
            QFAIL("a missing table was accepted");
        } catch (const DbError& error) {
            QVERIFY2(error.text().contains(QStringLiteral("없는표")), qPrintable(error.text()));
        }
    }

    void connectGivesUpAfterFifteenSeconds()
    {
        // Accepts the connection (the kernel does) and never answers.
        QTcpServer silent;
        // Listening on the server port means the kernel accepts the connection while nothing ever
        // sends the server's greeting.
        QVERIFY(silent.listen(QHostAddress(kSilentHost), servers::port));
        Connection c;
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(DbError, c.connect(ConnectionProfile::counselling(kSilentHost)));
        const qint64 elapsed = clock.elapsed();
        // Roughly fifteen seconds: the lower bound allows for timer slack, and the upper bound
        // fails a connect that waits far longer.
        QVERIFY2(elapsed >= 14500 && elapsed < 30000, qPrintable(QString::number(elapsed)));
    }
};

// GUILESS main, so QTcpServer gets an event loop without a GUI.
QTEST_GUILESS_MAIN(tst_data)
#include "tst_data.moc"
