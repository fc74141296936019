#include "core/data/DbError.h"

#include <errmsg.h>
#include <mysqld_error.h>

namespace orvane {

bool DbError::connectionLost() const noexcept
{
    // A cluster node that is not ready for statements ("WSREP has not yet
    // prepared node") is as good as gone: the next statement connects again,
    // through the proxy to a node that is.
    return m_code == CR_SERVER_GONE_ERROR || m_code == CR_SERVER_LOST || m_code == CR_SERVER_LOST_EXTENDED
           || m_code == ER_UNKNOWN_COM_ERROR;
}

} // namespace orvane
