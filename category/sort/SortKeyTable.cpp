/*
 * Maps each sort key to its query columns and change bits through one constant table.
 */
#include "category/sort/SortKeyTable.h"

namespace QzTessary {

namespace {

constexpr std::u16string_view kProgressColumns = u"TotalReceiveValidSize, ResourceSize";

// Indexed by the key's value, so entries must keep their places. The progress rows need two
// columns, and their mask 0x220 joins 0x20 and 0x200, the bits of those columns' own rows.
constexpr SortKeyInfo kSortKeys[kSortKeyCount] = {
    {u"SavePath", 1, 0x1},
    {u"Name", 1, 0x8002},
    {u"Description", 1, 0x4},
    {u"", 0, 0x8},
    {u"", 0, 0x10},
    {u"TotalReceiveValidSize", 1, 0x20},
    {u"TotalSendSize", 1, 0x40},
    {u"", 0, 0x80},
    {u"", 0, 0x100},
    {u"ResourceSize", 1, 0x200},
    {u"", 0, 0x400},
    {u"", 0, 0x800},
    {u"", 0, 0x1000},
    {u"DownloadingPeriod", 1, 0x2000},
    {u"", 0, 0x4000},
    {u"", 0, 0},
    {u"Name", 1, 0x8000},
    {u"CreationTime", 1, 0},
    {kProgressColumns, 2, 0x220},
    {u"CompletionTime", 1, 0x200000},
    {u"RemovingToRecycleTime", 1, 0x20000},
    {kProgressColumns, 2, 0x220},
};

}  // namespace

const SortKeyInfo& GetSortKeyInfo(uint32_t key) { return kSortKeys[key]; }

}  // namespace QzTessary
