#pragma once

#include "core/data/Connection.h"
#include "core/data/ServerSettings.h"
#include "support/TestServers.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvane::test {

// The servers scripts/test starts (the program's directory server is its own
// compiled-in one), an address where none runs, one where the tests listen
// without answering, and one for a relay in front of the counselling server.
inline const QString kDirectoryHost = QString::fromLatin1(addresses::directory);
inline const QString kCounsellingHost = QString::fromLatin1(addresses::counselling);
inline const QString kUnreachableHost = QString::fromLatin1(addresses::unreachable);
inline const QString kSilentHost = QString::fromLatin1(addresses::silent);
inline const QString kRelayHost = QString::fromLatin1(addresses::relay);

// The profile with the tests' own account in place of the program's, whose
// grants allow only what the program does: for setting up tables and for
// writers other than the program.
ConnectionProfile asFixture(ConnectionProfile profile);

// The two servers scripts/test starts. Fixtures are written through the
// program's own connection class, as the tests' own account.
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

// Undoes a change made to the counselling server when it goes.
class ServerChange final {
public:
    explicit ServerChange(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~ServerChange();
    ServerChange(const ServerChange&) = delete;
    ServerChange& operator=(const ServerChange&) = delete;
    ServerChange(ServerChange&& other) noexcept : m_undo(std::exchange(other.m_undo, {})) {}
    ServerChange& operator=(ServerChange&&) = delete;
    // Undoes it now.
    void undo();

private:
    std::function<void()> m_undo;
};

// The server refuses updates of one call ("갱신 거부") while the change
// lives; reading still works.
[[nodiscard]] ServerChange refuseUpdatesOf(qint64 id);
// A table of the counselling database under another name while the change
// lives: every statement that reads it fails.
[[nodiscard]] ServerChange tableAway(const QString& table);

// The counselling server started again with these options added, and with
// its own again when the change goes.
[[nodiscard]] ServerChange counsellingRestartedWith(const QStringList& serverOptions);

// Ends the fixture's own sessions, so that their next use connects afresh:
// after a server or a node of the cluster went away under them.
void disconnectFixtures();

// Stops or starts one of the servers ("directory" or "counselling"); a start
// may add server options for that start only.
void serverControl(const QString& action, const QString& server, const QStringList& serverOptions = {});

// The cluster tests' nodes (1 to 3), behind a proxy on kCounsellingHost.
[[nodiscard]] QString clusterNodeHost(int node);
// Kills, starts again ("rejoin") or otherwise controls one node of the
// cluster scripts/cluster runs for the cluster tests.
void clusterControl(const QString& action, int node);

} // namespace orvane::test
