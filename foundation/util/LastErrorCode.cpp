/*
 * Passes the utilities' error codes on to the platform's SetLastError unchanged.
 */
#include "foundation/util/LastErrorCode.h"

#include "platform/thread/LastError.h"

namespace tessary {

void SetLastErrorCode(uint32_t code) { SetLastError(code); }

}  // namespace tessary
