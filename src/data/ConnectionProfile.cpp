/*
 * Builds the two connection profiles: the directory server at the build's host, and a counselling
 * server at a given host.
 */
#include "data/ConnectionProfile.h"

namespace orvane {

ConnectionProfile ConnectionProfile::directory()
{
    return {QStringLiteral(ORVANE_DIRECTORY_HOST), QStringLiteral("velt"), QStringLiteral("qzv&bek%731642")};
}

ConnectionProfile ConnectionProfile::counselling(const QString& host)
{
    return {host, QStringLiteral("veltdata"), QStringLiteral("qzv731642")};
}

} // namespace orvane
