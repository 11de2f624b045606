/*
 * A thread_local variable backs both calls, so neither needs a lock.
 */
#include "platform/text/ThreadLocale.h"

namespace tessary::platform {
namespace {

thread_local LCID t_locale = LOCALE_SIMPLIFIED_CHINESE;

}  // namespace

LCID GetThreadLocale() { return t_locale; }

void SetThreadLocale(LCID locale) { t_locale = locale; }

}  // namespace tessary::platform
