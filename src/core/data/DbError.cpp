#include "core/data/DbError.h"

#include <errmsg.h>

namespace orvane {

bool DbError::connectionLost() const noexcept
{
    return m_code == CR_SERVER_GONE_ERROR || m_code == CR_SERVER_LOST || m_code == CR_SERVER_LOST_EXTENDED;
}

} // namespace orvane
