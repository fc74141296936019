// The database layer against the real servers: the statements as sent, the
// text boundary, escaping, answers and connection failures.
#include "core/data/Connection.h"
#include "core/data/DbError.h"
#include "core/data/SqlQuery.h"
#include "core/data/Statements.h"
#include "core/platform/TextCodec.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

class tst_data : public QObject {
    Q_OBJECT

private:
    // Inserts an admit row for user U1 with the note escaped by the connection. It returns the new
    // Id, read with LAST_INSERT_ID on the same connection right after the insert so that it
    // belongs to this row.
    qint64 insertCall(const QString& note)
    {
        Connection& db = counsellingDb();
        exec(db, QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1','%1')").arg(db.escape(note)));
        return scalar(db, QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
    }

    // Reads the note back as text, so that together with insertCall each test can check a round
    // trip through the server.
    QString storedNote(qint64 id)
    {
        return scalar(counsellingDb(), QStringLiteral("SELECT note FROM admit WHERE Id=%1").arg(id));
    }

private slots:
    // Every test starts from emptied counselling tables, so the Ids and record counts seen below
    // come only from that test's own inserts.
    void init() { clearCounselling(); }

    void catalogueTexts()
    {
        Connection& db = counsellingDb();
        const Statement manager = statements::managerLookup(db, QStringLiteral("kim'"), QStringLiteral("p\\w"));
        QCOMPARE(manager.text, QStringLiteral("SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S ON "
                                              "S.scode=M.scode WHERE user='kim\\'' AND password='p\\\\w';"));
        // The shown text keeps the escaped user but masks the password as ****, so the statement
        // can be displayed without the real value.
        QCOMPARE(manager.shownText, QStringLiteral("SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S "
                                                   "ON S.scode=M.scode WHERE user='kim\\'' AND password='****';"));
        QCOMPARE(statements::phoneLookup(db, QStringLiteral("010-1234-5678")).text,
                 QStringLiteral("SELECT * FROM user2 WHERE phone='010-1234-5678';"));
        QCOMPARE(statements::resultChoice().text, QStringLiteral("SELECT * FROM result2;"));

        const QString head = QStringLiteral(
            "SELECT *,CONCAT(date, ' ',DATE_FORMAT(time,'%H:%i:%s')) mydateTime,(SELECT CONCAT(uCode, "
            "'[',name,']') FROM user U WHERE U.ucode=A.ucode) userName1,(SELECT CONCAT(uCode, '[',name,']') FROM "
            "user2 U WHERE U.ucode=A.ucode) userName2,(SELECT item FROM result R WHERE R.Id=A.result1) "
            "resultStr1,(SELECT item FROM result R WHERE R.Id=A.result2) resultStr2 ");
        // Passing true adds "AND done=0", so only entries not yet done are listed; false lists
        // every entry of the uCode.
        QCOMPARE(statements::list(db, QStringLiteral("C01"), true).text,
                 head + QStringLiteral("FROM admit A WHERE uCode='C01' AND done=0;"));
        QCOMPARE(statements::list(db, QStringLiteral("C01"), false).text,
                 head + QStringLiteral("FROM admit A WHERE uCode='C01';"));
        // The note holds printf-style markers, a CR LF and apostrophes. The markers pass through
        // untouched, CR and LF become \r and \n, and apostrophes become \'. The Id 9876543210 is
        // above the 32-bit range and must appear in full.
        QCOMPARE(statements::resultUpdate(db, 2, 1, QStringLiteral("%s 100%d\r\n'x'"), 9876543210).text,
                 QStringLiteral("UPDATE admit SET result2=2,done=1,note=CONCAT(IFNULL(note,''),'/','%s 100%d\\r\\n\\'x\\'') "
                                "WHERE Id=9876543210"));
        // A negative Id is written exactly as given.
        QCOMPARE(statements::doneUpdate(-7).text, QStringLiteral("UPDATE admit SET done=1 WHERE Id=-7"));
    }

    void allHangulSyllablesRoundTrip()
    {
        QString syllables;
        // Every Hangul syllable from U+AC00 to U+D7A3 is added: 0xD7A3 - 0xAC00 + 1 = 11172
        // characters, as checked next.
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
        // 512 × 1024 = 524288 copies of one syllable, then an apostrophe and a backslash at the
        // very end, so escaping is checked after a very long run of text.
        QTest::newRow("one megabyte") << QString(512 * 1024, QChar(u'가')) + QStringLiteral("'\\");
    }
    void hostileTextsStoredExactly()
    {
        QFETCH(QString, text);
        // Starts from an empty note, so the result update's CONCAT of the old note, '/' and the
        // new text yields exactly '/' followed by the text.
        const qint64 id = insertCall(QString());
        const Statement update = statements::resultUpdate(counsellingDb(), 1, 0, text, id);
        // execute returns the number of rows the update matched, which is one row per Id.
        QCOMPARE(counsellingDb().execute(update.text), quint64(1));
        QCOMPARE(storedNote(id), u'/' + text);
    }

    void nullNoteTakesTheEntry()
    {
        exec(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1',NULL)"));
        const qint64 id = scalar(counsellingDb(), QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
        // IFNULL turns the NULL note into an empty string, so the stored note is "/첫 메모" rather
        // than NULL.
        counsellingDb().execute(statements::resultUpdate(counsellingDb(), 3, 1, QStringLiteral("첫 메모"), id).text);
        QCOMPARE(storedNote(id), QStringLiteral("/첫 메모"));
    }

    void unencodableTextIsRefusedBeforeSending()
    {
        const qint64 id = insertCall(QStringLiteral("원래"));
        const QString emoji = QStringLiteral("메모 😀 끝");
        // The first character the codec cannot encode is given as a string, since the emoji takes
        // two UTF-16 units.
        QCOMPARE(codec::firstUnencodable(emoji), std::optional<QString>(QStringLiteral("😀")));
        try {
            (void)statements::resultUpdate(counsellingDb(), 1, 1, emoji, id);
            QFAIL("an emoji was accepted");
        } catch (const UnencodableTextError& error) {
            QCOMPARE(error.character(), QStringLiteral("😀"));
            QVERIFY(error.text().contains(QStringLiteral("😀")));
        }
        // A statement holding it is not sent either, so nothing changes.
        QVERIFY_THROWS_EXCEPTION(UnencodableTextError,
                                 counsellingDb().execute(QStringLiteral("UPDATE admit SET note='😀' WHERE Id=%1").arg(id)));
        // The earlier note is unchanged, which shows that neither attempt reached the server.
        QCOMPARE(storedNote(id), QStringLiteral("원래"));
    }

    void answersReadByNameWithNullsAndWideIds()
    {
        Connection& db = counsellingDb();
        // Id 2000000000 is stored with NULL in number, done and note, to check how NULLs are read
        // back.
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode,number,done,note) VALUES(2000000000,'U1',NULL,NULL,NULL)"));
        SqlQuery q(db);
        // The extra column 9876543210 checks that integers beyond 32 bits are read whole.
        q.setStatement({QStringLiteral("SELECT Id, uCode, number, done, note, 9876543210 AS big FROM admit"), {}});
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Record numbers start at 1.
        QCOMPARE(q.recNo(), 1);
        // Column names are matched without regard to case, so id, BIG and UCODE find Id, big and
        // uCode.
        QCOMPARE(q.integer(u"id"), qint64(2000000000));
        QCOMPARE(q.integer(u"BIG"), qint64(9876543210));
        QCOMPARE(q.text(u"UCODE"), QStringLiteral("U1"));
        // A NULL read as an integer gives 0, and read as text gives an empty string.
        QCOMPARE(q.integer(u"done"), qint64(0));
        QCOMPARE(q.text(u"number"), QString());
        QVERIFY(q.text(u"note").isEmpty());
        // An unknown column name throws DbError instead of returning a default.
        QVERIFY_THROWS_EXCEPTION(DbError, (void)q.text(u"missing"));
    }

    void refreshKeepsTheRecordByKey()
    {
        Connection& db = counsellingDb();
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(10,'U1'),(20,'U1'),(30,'U1')"));
        SqlQuery q(db);
        q.setStatement({QStringLiteral("SELECT Id FROM admit ORDER BY Id"), {}});
        q.open();
        // Record 2 is the row with Id 20.
        q.setRecNo(2);
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(5,'U1')"));
        // After 5 is inserted, the order is 5, 10, 20, 30. Refreshing by the Id key finds 20
        // again, now as record 3.
        q.refresh(u"Id");
        QCOMPARE(q.recNo(), 3);
        QCOMPARE(q.integer(u"Id"), qint64(20));
        exec(db, QStringLiteral("DELETE FROM admit WHERE Id=20"));
        // With Id 20 deleted the key no longer exists, so the position falls back to record 1
        // among 5, 10 and 30.
        q.refresh(u"Id");
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.recordCount(), 3);
    }

    void updatesReportMatchedRows()
    {
        const qint64 id = insertCall(QString());
        Connection& db = counsellingDb();
        QCOMPARE(db.execute(statements::doneUpdate(id).text), quint64(1));
        // Already done: the row is matched though nothing changes.
        QCOMPARE(db.execute(statements::doneUpdate(id).text), quint64(1));
        // No row has an Id 1000 past the new one, because the tables were emptied in init, so
        // nothing is matched.
        QCOMPARE(db.execute(statements::doneUpdate(id + 1000).text), quint64(0));
    }

    void connectFailuresCarryTheClientText()
    {
        Connection c;
        try {
            c.connect(ConnectionProfile::counselling(QStringLiteral("127.0.0.3")));
            QFAIL("connected to an address where nothing listens");
        } catch (const DbError& error) {
            QVERIFY2(error.text().contains(QStringLiteral("127.0.0.3")), qPrintable(error.text()));
        }
        QVERIFY(!c.isConnected());
        // escape works with no connection open and still backslash-escapes the apostrophe.
        QCOMPARE(c.escape(QStringLiteral("it's")), QStringLiteral("it\\'s"));
        // An empty address would reach a local server through the socket.
        QVERIFY_THROWS_EXCEPTION(DbError, c.connect(ConnectionProfile::counselling(QString())));
        // A query on a connection that never opened also throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, (void)c.query(QStringLiteral("SELECT 1")));
    }

    void serverErrorsCarryTheServerText()
    {
        try {
            (void)counsellingDb().query(QStringLiteral("SELECT * FROM 없는표"));
            QFAIL("a missing table was accepted");
        } catch (const DbError& error) {
            // The table name is Korean, so finding it in the error text also shows that the
            // server's message comes back readable.
            QVERIFY2(error.text().contains(QStringLiteral("없는표")), qPrintable(error.text()));
        }
    }

    void connectGivesUpAfterFifteenSeconds()
    {
        // Accepts the connection (the kernel does) and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.4")), 3306));
        Connection c;
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(DbError, c.connect(ConnectionProfile::counselling(QStringLiteral("127.0.0.4"))));
        const qint64 elapsed = clock.elapsed();
        // Accepts 14.5 s up to just under 30 s, so a give-up well before fifteen seconds fails,
        // and so does one that waits twice as long.
        QVERIFY2(elapsed >= 14500 && elapsed < 30000, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(tst_data)
#include "tst_data.moc"
