/*
 * Keeps each BSTR in one malloc block and hands out a pointer kHeader bytes into it, so the length
 * sits just before the text and freeing steps back to the block's start. Lengths, views and
 * comparisons rely on that stored byte count, not on a search for a NUL. Reallocation makes the
 * new copy before it frees the old string.
 */
#include "platform/com/Bstr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Layout of one allocation: 4 bytes of padding, the 32-bit byte length, the
// text, two NUL bytes. The padding keeps the text 8-byte aligned.
constexpr size_t kHeader = 8;
constexpr size_t kTerminator = sizeof(OLECHAR);
// Keeps kHeader + bytes + kTerminator within 32 bits, so the size given to malloc cannot wrap even
// where size_t is 32 bits wide.
constexpr UINT kMaxBytes = std::numeric_limits<UINT>::max() - kHeader - kTerminator;

std::byte* Block(BSTR bstr) { return reinterpret_cast<std::byte*>(bstr) - kHeader; }

BSTR Allocate(const void* source, UINT bytes) {
  if (bytes > kMaxBytes) return nullptr;
  auto* block = static_cast<std::byte*>(std::malloc(kHeader + bytes + kTerminator));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, kHeader);
  std::memcpy(block + kHeader - sizeof(UINT), &bytes, sizeof(UINT));
  if (source != nullptr) {
    std::memcpy(block + kHeader, source, bytes);
  } else {
    std::memset(block + kHeader, 0, bytes);
  }
  // Cleared as bytes because after an odd byte count the terminator is not aligned for an OLECHAR.
  std::memset(block + kHeader + bytes, 0, kTerminator);
  return reinterpret_cast<BSTR>(block + kHeader);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  size_t length = std::u16string_view(text).size();
  // Checked before the cast to UINT, which would cut a huge length down to a small one.
  if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return Allocate(text, static_cast<UINT>(length * sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR text, UINT bytes) { return Allocate(text, bytes); }

INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  if (bstr == nullptr) return FALSE;
  BSTR copy = SysAllocString(text);
  if (copy == nullptr && text != nullptr) return FALSE;
  // Freed only now, since `text` may point into the old string.
  SysFreeString(*bstr);
  *bstr = copy;
  return TRUE;
}

INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (bstr == nullptr) return FALSE;
  BSTR copy = SysAllocStringLen(text, length);
  if (copy == nullptr) return FALSE;
  if (text == nullptr) {
    // The copy starts zeroed, so growing "abc" to length 5 copies three code units and leaves two
    // NULs; a null *bstr copies nothing.
    std::u16string_view old = tessary::platform::BstrView(*bstr);
    std::copy_n(old.data(), std::min<size_t>(old.size(), length), copy);
  }
  SysFreeString(*bstr);
  *bstr = copy;
  return TRUE;
}

void SysFreeString(BSTR bstr) {
  if (bstr != nullptr) std::free(Block(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  UINT bytes;
  std::memcpy(&bytes, Block(bstr) + kHeader - sizeof(UINT), sizeof(UINT));
  return bytes;
}

// The division drops an odd last byte: 5 bytes give 2 code units.
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

HRESULT VarBstrCmp(BSTR left, BSTR right, LCID, ULONG) {
  int order = tessary::platform::BstrView(left).compare(tessary::platform::BstrView(right));
  return order < 0 ? VARCMP_LT : order > 0 ? VARCMP_GT : VARCMP_EQ;
}

namespace tessary::platform {

std::u16string_view BstrView(BSTR bstr) {
  if (bstr == nullptr) return {};
  return std::u16string_view(bstr, SysStringLen(bstr));
}

BSTR CopyBstr(BSTR bstr) {
  if (bstr == nullptr) return nullptr;
  return Allocate(bstr, SysStringByteLen(bstr));
}

}  // namespace tessary::platform
