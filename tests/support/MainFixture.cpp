/*
 * Seeds the counselling database and builds a signed-in main window for tests to drive. addCall
 * and addResultLabels write rows through counsellingDb before a window reads them. MainWindow
 * first builds its SignedInWindow base (working folder, a context pointing at it, and the form),
 * then MainControls looks up that form's controls.
 */
#include "support/MainFixture.h"

#include "gui/main/DetailPanel.h"

#include <QTest>

namespace orvane::test {
namespace {

// Renders a value as an SQL literal. A null QVariant gives NULL, Int or LongLong go in bare, and
// anything else is escaped and single-quoted; Call's default result1 of 5 gives 5, and its empty
// result2 gives NULL.
QString sqlValue(Connection& db, const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    return u'\'' + db.escape(value.toString()) + u'\'';
}

} // namespace

qint64 addCall(const Call& call)
{
    Connection& db = counsellingDb();
    return insert(db,
                  QStringLiteral("INSERT INTO admit(date,time,uCode,number,infor1,infor2,infor3,infor4,count,result1,"
                                 "result2,done,note) VALUES(%1,%2,%3,%4,%5,'서울','가족 문제','','1',%6,%7,%8,%9)")
                      .arg(sqlValue(db, call.date), sqlValue(db, call.time), sqlValue(db, call.ucode),
                           sqlValue(db, call.number), sqlValue(db, call.infor1), sqlValue(db, call.result1),
                           sqlValue(db, call.result2), sqlValue(db, call.done), sqlValue(db, call.note)));
}

qint64 selectCount()
{
    const ResultSet answer = counsellingDb().query(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_select'"));
    // Row 0, column 1 is the Value next to the Variable_name that SHOW STATUS returns.
    return answer.text(0, 1).toLongLong();
}

void addResultLabels()
{
    Connection& db = counsellingDb();
    exec(db, QStringLiteral("INSERT INTO result(Id,item) VALUES(1,'상담완료'),(2,'재상담필요'),(3,'기관연계'),"
                            "(4,'부재중'),(5,'단순문의'),(6,'정서지원')"));
    exec(db, QStringLiteral("INSERT INTO result2(Id,item) VALUES(1,'완료'),(2,'재상담'),(3,'연계'),(4,'부재')"));
    exec(db, QStringLiteral("INSERT INTO user(ucode,name) VALUES('C01','김일차')"));
    exec(db, QStringLiteral("INSERT INTO user2(ucode,name,phone) VALUES('C01','박이차','01012345678')"));
}

// Without a folder, a new temporary directory is made. context.CurDir reads folder->path() and
// fmMain takes context, so folder, context and fmMain must stay declared in that order.
SignedInWindow::SignedInWindow(const QString& host, const QString& ucode, Folder workingFolder)
    : folder(workingFolder ? std::move(workingFolder) : std::make_shared<QTemporaryDir>()), context{.CurDir =
                                                                                                        folder->path(),
                                                                                                    .MyHost = host,
                                                                                                    .MyUCode = ucode},
      fmMain(std::make_unique<TfmMain>(context))
{
}

// SignedInWindow is the first base, so fmMain already exists when MainControls looks controls up
// in it.
MainWindow::MainWindow(const QString& host, const QString& ucode, Folder folder)
    : SignedInWindow(host, ucode, std::move(folder)), MainControls(*fmMain)
{
}

MainWindow::~MainWindow()
{
    fmMain->close();
}

int MainWindow::detailRow(const QString& field) const
{
    // Scans the rows in order and returns the first whose field matches.
    for (int row = 0; row < G1->rowCount(); ++row)
        if (G1->fieldAt(row) == field)
            return row;
    return -1;
}

QString MainWindow::detail(const QString& field) const
{
    const int row = detailRow(field);
    return row >= 0 ? G1->valueAt(row) : QStringLiteral("<no row>");
}

void MainWindow::show()
{
    fmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmMain.get()));
}

} // namespace orvane::test
