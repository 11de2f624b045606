/*
 * Tests a task's status against a bit mask and writes the same choice as condition text for a
 * stored query. Both directions number the bits by status, so kStatusTerms must stay in status
 * order.
 */
#include "category/view/CCategoryViewTaskStatusFilterItem.h"

#include <iterator>

#include "task/CTaskBasic.h"

namespace QzTessary {

namespace {

// The statement constants of the statuses 0..10, in status order.
constexpr const char16_t* kStatusTerms[] = {
    u"Status=$TS_Unknown$",     u"Status=$TS_StandBy$",     u"Status=$TS_PreDownloading$",
    u"Status=$TS_StartWaiting$", u"Status=$TS_StartPending$", u"Status=$TS_Started$",
    u"Status=$TS_StopPending$", u"Status=$TS_Stopped$",     u"Status=$TS_Succeeded$",
    u"Status=$TS_Failed$",      u"Status=$TS_Seeding$",
};

}  // namespace

bool CCategoryViewTaskStatusFilterItem::Accept(const CTaskBasic& task) const {
  if (mask_ == 0) return true;
  ULONG status = 0;
  const_cast<CTaskBasic&>(task).GetStatus(&status);
  // Shifting a 32-bit value by 32 or more is undefined, hence the range check first. Mask 0x180
  // accepts statuses 7 and 8.
  return status < 32 && (mask_ & (uint32_t{1} << status)) != 0;
}

// Mask 0x180 appends "Status=$TS_Stopped$ OR Status=$TS_Succeeded$"; mask 0 appends nothing. The
// terms come without brackets.
void CCategoryViewTaskStatusFilterItem::AppendCondition(std::u16string& condition) const {
  bool first = true;
  for (size_t status = 0; status < std::size(kStatusTerms); ++status) {
    if ((mask_ & (uint32_t{1} << status)) == 0) continue;
    if (!first) condition += u" OR ";
    condition += kStatusTerms[status];
    first = false;
  }
}

}  // namespace QzTessary
