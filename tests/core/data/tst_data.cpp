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
    qint64 insertCall(const QString& note)
    {
        Connection& db = counsellingDb();
        return insert(db, QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1','%1')").arg(db.escape(note)));
    }

    QString storedNote(qint64 id) { return stored(id, "note"); }

private slots:
    void init() { clearCounselling(); }

    void allHangulSyllablesRoundTrip()
    {
        QString syllables;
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
        QTest::newRow("one megabyte") << QString(512 * 1024, QChar(u'가')) + QStringLiteral("'\\");
    }
    void hostileTextsStoredExactly()
    {
        QFETCH(QString, text);
        const qint64 id = insertCall(QString());
        const Statement update = statements::resultUpdate(counsellingDb(), 1, 0, text, id);
        QCOMPARE(counsellingDb().execute(update.text), quint64(1));
        QCOMPARE(storedNote(id), u'/' + text);
    }

    void nullNoteTakesTheEntry()
    {
        const qint64 id = insert(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1',NULL)"));
        counsellingDb().execute(statements::resultUpdate(counsellingDb(), 3, 1, QStringLiteral("첫 메모"), id).text);
        QCOMPARE(storedNote(id), QStringLiteral("/첫 메모"));
    }

    void unencodableTextIsRefusedBeforeSending()
    {
        const qint64 id = insertCall(QStringLiteral("원래"));
        const QString emoji = QStringLiteral("메모 😀 끝");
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
        QCOMPARE(storedNote(id), QStringLiteral("원래"));
    }

    void answersReadByNameWithNullsAndWideIds()
    {
        Connection& db = counsellingDb();
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode,number,done,note) VALUES(2000000000,'U1',NULL,NULL,NULL)"));
        SqlQuery q(db);
        q.setStatement({QStringLiteral("SELECT Id, uCode, number, done, note, 9876543210 AS big FROM admit"), {}});
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.integer(u"id"), qint64(2000000000));
        QCOMPARE(q.integer(u"BIG"), qint64(9876543210));
        QCOMPARE(q.text(u"UCODE"), QStringLiteral("U1"));
        QCOMPARE(q.integer(u"done"), qint64(0));
        QCOMPARE(q.text(u"number"), QString());
        QVERIFY(q.text(u"note").isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, (void)q.text(u"missing"));
    }

    void refreshKeepsTheRecordByKey()
    {
        Connection& db = counsellingDb();
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(10,'U1'),(20,'U1'),(30,'U1')"));
        SqlQuery q(db);
        q.setStatement({QStringLiteral("SELECT Id FROM admit ORDER BY Id"), {}});
        q.open();
        q.setRecNo(2);
        exec(db, QStringLiteral("INSERT INTO admit(Id,uCode) VALUES(5,'U1')"));
        q.refresh(u"Id");
        QCOMPARE(q.recNo(), 3);
        QCOMPARE(q.integer(u"Id"), qint64(20));
        exec(db, QStringLiteral("DELETE FROM admit WHERE Id=20"));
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
        QCOMPARE(c.escape(QStringLiteral("it's")), QStringLiteral("it\\'s"));
        // An empty address would reach a local server through the socket.
        QVERIFY_THROWS_EXCEPTION(DbError, c.connect(ConnectionProfile::counselling(QString())));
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
        QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.4")), 3306));
        Connection c;
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(DbError, c.connect(ConnectionProfile::counselling(QStringLiteral("127.0.0.4"))));
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 14500 && elapsed < 30000, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(tst_data)
#include "tst_data.moc"
