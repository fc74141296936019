/*
 * Builds connection profiles from the servers constants. The directory takes all four strings from
 * them, a counselling profile takes its host from the caller, and both use the compiled-in TLS
 * settings.
 */
#include "core/data/ConnectionProfile.h"

namespace orvane {

TlsSettings TlsSettings::compiledIn()
{
    // The CA file path is read as UTF-8, the credentials as Latin-1.
    return {servers::tlsRequired, QString::fromUtf8(servers::tlsCaFile)};
}

ConnectionProfile ConnectionProfile::directory()
{
    return {QString::fromLatin1(servers::directoryHost), QString::fromLatin1(servers::directoryDatabase),
            QString::fromLatin1(servers::directoryAccount), QString::fromLatin1(servers::directoryPassword),
            TlsSettings::compiledIn()};
}

ConnectionProfile ConnectionProfile::counselling(const QString& host)
{
    return {host, QString::fromLatin1(servers::counsellingDatabase), QString::fromLatin1(servers::counsellingAccount),
            QString::fromLatin1(servers::counsellingPassword), TlsSettings::compiledIn()};
}

} // namespace orvane
