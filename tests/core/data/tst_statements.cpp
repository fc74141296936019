// The statements the program composes, byte for byte, with values that need
// escaping. Escaping follows the connection's rules; no server is needed.
#include "core/data/Connection.h"
#include "core/data/Statements.h"

#include <QTest>

#include <functional>

using namespace orvane;

namespace {

// The prefix shared by both list statements. The %H, %i and %s markers belong to DATE_FORMAT and
// are sent as written.
const QString kListHead = QStringLiteral(
    "SELECT *,CONCAT(date, ' ',DATE_FORMAT(time,'%H:%i:%s')) mydateTime,(SELECT CONCAT(uCode, "
    "'[',name,']') FROM user U WHERE U.ucode=A.ucode) userName1,(SELECT CONCAT(uCode, '[',name,']') FROM "
    "user2 U WHERE U.ucode=A.ucode) userName2,(SELECT item FROM result R WHERE R.Id=A.result1) "
    "resultStr1,(SELECT item FROM result R WHERE R.Id=A.result2) resultStr2 ");

using Compose = std::function<Statement(Connection&)>;

} // namespace

// Registers the std::function type so a composer can be a test data column.
Q_DECLARE_METATYPE(Compose)

class tst_statements : public QObject {
    Q_OBJECT

private slots:
    void composedStatements_data()
    {
        QTest::addColumn<Compose>("compose");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        // The name "kim'" comes out as kim\' in the statement.
        const QString managerHead = QStringLiteral("SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S "
                                                   "ON S.scode=M.scode WHERE user='kim\\'' AND password=");
        QTest::newRow("manager lookup, password masked when shown")
            << Compose([](Connection& c) { return statements::managerLookup(c, "kim'", "p\\w"); })
            << managerHead + QStringLiteral("'p\\\\w';") << managerHead + QStringLiteral("'****';");
        const QString phone = QStringLiteral("SELECT * FROM user2 WHERE phone='010-1234-5678';");
        QTest::newRow("phone lookup") << Compose([](Connection& c) {
            return statements::phoneLookup(c, "010-1234-5678");
        }) << phone << phone;
        QTest::newRow("result choices") << Compose([](Connection&) { return statements::resultChoice(); })
                                        << QStringLiteral("SELECT * FROM result2;")
                                        << QStringLiteral("SELECT * FROM result2;");
        const QString unfinished = kListHead + QStringLiteral("FROM admit A WHERE uCode='C01' AND done=0;");
        QTest::newRow("list, unfinished only")
            << Compose([](Connection& c) { return statements::list(c, "C01", true); }) << unfinished << unfinished;
        const QString all = kListHead + QStringLiteral("FROM admit A WHERE uCode='C01';");
        QTest::newRow("list, all") << Compose([](Connection& c) { return statements::list(c, "C01", false); }) << all
                                   << all;
        // CR, LF and quotes in the note are escaped, but %s and %d pass through unchanged. The
        // version "3:a'b" is escaped too, and the 64-bit Id is written out in full.
        const QString update =
            QStringLiteral("UPDATE admit SET result2=2,done=1,note=CONCAT(IFNULL(note,''),'/','%s 100%d\\r\\n\\'x\\'') "
                           "WHERE Id=9876543210 AND IFNULL(CONCAT(LENGTH(note),':',SHA2(note,256)),'')='3:a\\'b'");
        QTest::newRow("result update: markers in the note stay as typed, only on the version read")
            << Compose([](Connection& c) {
                   return statements::resultUpdate(c, 2, 1, QStringLiteral("%s 100%d\r\n'x'"), 9876543210,
                                                   QStringLiteral("3:a'b"));
               })
            << update << update;
        // Only an Id goes in, so there is nothing to escape; FOR UPDATE locks the row until the
        // transaction ends.
        const QString row = QStringLiteral("SELECT note,IFNULL(CONCAT(LENGTH(note),':',SHA2(note,256)),'') "
                                           "noteVersion,result2,done FROM admit WHERE Id=42 FOR UPDATE;");
        QTest::newRow("call row") << Compose([](Connection&) { return statements::callRow(42); }) << row << row;
        // A negative Id is written with its sign, and the version's quote is escaped.
        const QString done = QStringLiteral(
            "UPDATE admit SET done=1 WHERE Id=-7 AND IFNULL(CONCAT(LENGTH(note),':',SHA2(note,256)),'')='0:\\''");
        QTest::newRow("done update: on the version read")
            << Compose([](Connection& c) { return statements::doneUpdate(c, -7, QStringLiteral("0:'")); }) << done
            << done;
    }
    void composedStatements()
    {
        QFETCH(Compose, compose);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Connection neverConnected;
        // Every composer gets a connection that never connected, so all escaping above comes from
        // client-side rules alone.
        const Statement statement = compose(neverConnected);
        QCOMPARE(statement.text, text);
        // The shown text differs from the sent text only where a password is masked.
        QCOMPARE(statement.shownText, shown);
    }
};

QTEST_GUILESS_MAIN(tst_statements)
#include "tst_statements.moc"
