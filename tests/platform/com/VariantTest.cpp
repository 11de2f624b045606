/*
 * Checks who owns what a VARIANT carries when it is cleared or copied. A VT_BSTR owns its text and
 * a VT_UNKNOWN owns one reference, while numbers and booleans own nothing. Released objects are
 * noticed through the module's lock count.
 */
#include "tessary/Variant.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "tests/platform/com/TestObjects.h"

namespace tessary::platform::test {
namespace {

// The returned variant owns the new string, so the caller must pass it to VariantClear or let a
// VariantCopy overwrite it.
VARIANT Bstr(const char16_t* text) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = SysAllocString(text);
  return variant;
}

// A BSTR left behind by Clear or Copy shows as a leak under the sanitizers.
TEST(VariantTest, ClearFreesTheTextAndReleasesTheObject) {
  VARIANT text = Bstr(u"value");
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);

  IFirst* first = nullptr;
  ASSERT_EQ(ComObject<Recorder>::CreateInterface(IID_IFirst, reinterpret_cast<void**>(&first)), S_OK);
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_UNKNOWN;
  // The reference from CreateInterface moves into the variant without an AddRef, so first must not
  // be released separately.
  object.punkVal = first;
  EXPECT_EQ(VariantClear(&object), S_OK);
  EXPECT_EQ(object.vt, VT_EMPTY);
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);  // the only reference was the variant's

  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I8;
  number.llVal = -5;
  EXPECT_EQ(VariantClear(&number), S_OK);
  EXPECT_EQ(number.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantTest, CopyDuplicatesTheTextAndCountsTheObject) {
  VARIANT destination = Bstr(u"old");  // freed by the copy
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  // Three bytes are one and a half UTF-16 units. A copy that counted in characters would lose the
  // last byte, so the lengths are compared in bytes.
  source.bstrVal = SysAllocStringByteLen("odd", 3);
  ASSERT_EQ(VariantCopy(&destination, &source), S_OK);
  EXPECT_EQ(destination.vt, VT_BSTR);
  EXPECT_NE(destination.bstrVal, source.bstrVal);
  auto bytes = [](BSTR text) {
    return std::string(reinterpret_cast<const char*>(text), SysStringByteLen(text));
  };
  EXPECT_EQ(bytes(destination.bstrVal), "odd");
  // Copying onto itself must not free the text before it is duplicated.
  ASSERT_EQ(VariantCopy(&destination, &destination), S_OK);
  EXPECT_EQ(bytes(destination.bstrVal), "odd");
  VariantClear(&source);

  IFirst* first = nullptr;
  ASSERT_EQ(ComObject<Recorder>::CreateInterface(IID_IFirst, reinterpret_cast<void**>(&first)), S_OK);
  // VariantClear left source empty, so its fields can be overwritten without leaking.
  source.vt = VT_UNKNOWN;
  source.punkVal = first;
  ASSERT_EQ(VariantCopy(&destination, &source), S_OK);
  EXPECT_EQ(destination.punkVal, first);
  // One reference for source and one for destination; the copy shares the object and does not
  // clone it.
  EXPECT_EQ(CountOf(first), 2u);
  VariantClear(&source);
  VariantClear(&destination);
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);

  source.vt = VT_BOOL;
  source.boolVal = VARIANT_TRUE;
  ASSERT_EQ(VariantCopy(&destination, &source), S_OK);
  EXPECT_EQ(destination.vt, VT_BOOL);
  EXPECT_EQ(destination.boolVal, VARIANT_TRUE);
}

TEST(VariantTest, UnknownKindIsRefusedAndLeftAlone) {
  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 0x4000 | VT_I4;  // by-reference: not a kind the kernel passes
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(odd.vt, 0x4000 | VT_I4);

  VARIANT destination = Bstr(u"kept");
  // The source's kind has to be refused before the destination is cleared, or the old text would
  // be lost on failure.
  EXPECT_EQ(VariantCopy(&destination, &odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(BstrView(destination.bstrVal), u"kept");
  VariantClear(&destination);
}

}  // namespace
}  // namespace tessary::platform::test
