#include "core/data/ConnectionProfile.h"

namespace orvane {

ConnectionProfile ConnectionProfile::directory()
{
    return {QString::fromLatin1(servers::directoryHost), QString::fromLatin1(servers::directoryDatabase),
            QString::fromLatin1(servers::directoryPassword)};
}

ConnectionProfile ConnectionProfile::counselling(const QString& host)
{
    return {host, QString::fromLatin1(servers::counsellingDatabase), QString::fromLatin1(servers::counsellingPassword)};
}

} // namespace orvane
