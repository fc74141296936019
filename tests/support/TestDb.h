#pragma once

#include "core/data/Connection.h"
#include "core/data/ServerSettings.h"

#include <QString>
#include <QStringList>

namespace orvane::test {

// The counselling server scripts/test starts (the directory server is the
// program's own compiled-in one).
inline const QString kCounsellingHost = QString::fromLatin1(servers::localCounsellingAddress);

// The two servers scripts/test starts. Fixtures are written through the
// program's own connection class, as the account the program uses.
Connection& directoryDb();
Connection& counsellingDb();

void exec(Connection& db, const QString& sql);
QString scalar(Connection& db, const QString& sql);
// Runs an INSERT and returns the Id it made.
qint64 insert(Connection& db, const QString& sql);
// One column of a call as stored, "<NULL>" for NULL.
QString stored(qint64 id, const char* column);

// Empties every table the program reads.
void clearDirectory();
void clearCounselling();

// A manager account mapped to a server row with the given address.
void addManager(const QString& user, const QString& password, const QString& scode, const QString& ip);
void addCounsellor(const QString& ucode, const QString& name, const QString& phone);

// Connections the account holds on a server, other than the fixture's own.
int otherConnections(Connection& db);

// Stops or starts one of the servers ("directory" or "counselling"); a start
// may add server options for that start only.
void serverControl(const QString& action, const QString& server, const QStringList& serverOptions = {});

} // namespace orvane::test
