#pragma once

#include "core/data/ServerSettings.h"

#include <QString>

namespace orvane {

// How a connection protects what crosses the network.
struct TlsSettings {
    // Only a TLS connection whose certificate verifies (chain and host name);
    // anything else fails the connect.
    bool required = false;
    // With required: the CA certificates (PEM) to verify against; empty: the system's.
    QString caFile;

    // The settings compiled in for the program's own connections.
    [[nodiscard]] static TlsSettings compiledIn();
};

// Where a connection goes, and as whom. Both servers share the port.
struct ConnectionProfile {
    QString host;
    QString database;
    QString account;
    QString password;
    TlsSettings tls;

    static constexpr unsigned int port = servers::port;
    static constexpr unsigned int connectTimeoutSeconds = 15;
    // Both connections exchange all text in this character set.
    static constexpr const char* characterSet = "euckr";

    // The directory server maps manager accounts to counselling servers.
    [[nodiscard]] static ConnectionProfile directory();
    // The counselling server named by the directory.
    [[nodiscard]] static ConnectionProfile counselling(const QString& host);
};

} // namespace orvane
