#pragma once

#include "core/data/ServerSettings.h"

#include <QString>

namespace orvane {

// Where a connection goes. Both servers share the port and the account.
struct ConnectionProfile {
    QString host;
    QString database;
    QString password;

    static constexpr unsigned int port = servers::port;
    static constexpr const char* account = servers::account;
    static constexpr unsigned int connectTimeoutSeconds = 15;
    // Both connections exchange all text in this character set.
    static constexpr const char* characterSet = "euckr";

    // The directory server maps manager accounts to counselling servers.
    [[nodiscard]] static ConnectionProfile directory();
    // The counselling server named by the directory.
    [[nodiscard]] static ConnectionProfile counselling(const QString& host);
};

} // namespace orvane
