#pragma once

#include "core/data/Connection.h"

#include <QString>
#include <QStringList>

namespace orvane::test {

// The two servers scripts/test starts: the directory on 127.0.0.1 and the
// counselling server on 127.0.0.2. Fixtures are written through the program's
// own connection class, as the account the program uses.
Connection& directoryDb();
Connection& counsellingDb();

void exec(Connection& db, const QString& sql);
QString scalar(Connection& db, const QString& sql);

// Empties every table the program reads.
void clearDirectory();
void clearCounselling();

// A manager account mapped to a server row with the given address.
void addManager(const QString& user, const QString& password, const QString& scode, const QString& ip);
void addCounsellor(const QString& ucode, const QString& name, const QString& phone);

// Connections the account holds on a server, other than the fixture's own.
int otherConnections(Connection& db);

// Stops or starts one of the servers ("directory" or "counselling").
void serverControl(const QString& action, const QString& server);

} // namespace orvane::test
