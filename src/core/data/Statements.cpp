#include "core/data/Statements.h"

#include "core/data/Connection.h"
#include "core/develop/Develop.h"

namespace orvane::statements {
namespace {

Statement plain(QString text)
{
    Statement s{std::move(text), {}};
    s.shownText = s.text;
    return s;
}

// Kept outside substitution: its % signs are the server's date format.
constexpr QStringView kListHead = u"SELECT *,CONCAT(date, ' ',DATE_FORMAT(time,'%H:%i:%s')) mydateTime,"
                                  u"(SELECT CONCAT(uCode, '[',name,']') FROM user U WHERE U.ucode=A.ucode) userName1,"
                                  u"(SELECT CONCAT(uCode, '[',name,']') FROM user2 U WHERE U.ucode=A.ucode) userName2,"
                                  u"(SELECT item FROM result R WHERE R.Id=A.result1) resultStr1,"
                                  u"(SELECT item FROM result R WHERE R.Id=A.result2) resultStr2 ";

// A note's version: its length and hash, computed by the server over the
// stored bytes (a binary comparison, where the column's collation would
// ignore case and trailing blanks), short whatever the note's size; empty for
// a NULL note.
const QString kNoteVersion = QStringLiteral("IFNULL(CONCAT(LENGTH(note),':',SHA2(note,256)),'')");

} // namespace

Statement managerLookup(Connection& c, const QString& id, const QString& password)
{
    const QString format = QStringLiteral("SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S "
                                          "ON S.scode=M.scode WHERE user='%s' AND password='%s';");
    const QString escapedId = c.escape(id);
    return {substitute(format, {escapedId, c.escape(password)}),
            substitute(format, {escapedId, QStringLiteral("****")})};
}

Statement phoneLookup(Connection& c, const QString& phone)
{
    return plain(substitute(u"SELECT * FROM user2 WHERE phone='%s';", {c.escape(phone)}));
}

Statement resultChoice()
{
    return plain(QStringLiteral("SELECT * FROM result2;"));
}

Statement list(Connection& c, const QString& counsellorCode, bool unfinishedOnly)
{
    const QString filter = unfinishedOnly ? QStringLiteral(" AND done=0") : QString();
    return plain(kListHead.toString()
                 + substitute(u"FROM admit A WHERE uCode='%s'%s;", {c.escape(counsellorCode), filter}));
}

Statement resultUpdate(Connection& c, int result, int done, const QString& note, qint64 id, const QString& noteVersion)
{
    // A NULL note is taken as empty, or CONCAT would drop the new entry.
    return plain(substitute(u"UPDATE admit SET result2=%d,done=%d,note=CONCAT(IFNULL(note,''),'/','%s') WHERE Id=%d",
                            {qint64(result), qint64(done), c.escape(note), id})
                 + QStringLiteral(" AND ") + kNoteVersion + substitute(u"='%s'", {c.escape(noteVersion)}));
}

Statement doneUpdate(Connection& c, qint64 id, const QString& noteVersion)
{
    return plain(substitute(u"UPDATE admit SET done=1 WHERE Id=%d", {id}) + QStringLiteral(" AND ") + kNoteVersion
                 + substitute(u"='%s'", {c.escape(noteVersion)}));
}

Statement callsEngine()
{
    return plain(QStringLiteral(
        "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='admit'"));
}

Statement callRow(qint64 id)
{
    return plain(QStringLiteral("SELECT note,") + kNoteVersion
                 + substitute(u" noteVersion,result2,done FROM admit WHERE Id=%d FOR UPDATE;", {id}));
}

Statement beginTransaction()
{
    return plain(QStringLiteral("START TRANSACTION"));
}

Statement commit()
{
    return plain(QStringLiteral("COMMIT"));
}

Statement rollback()
{
    return plain(QStringLiteral("ROLLBACK"));
}

} // namespace orvane::statements
