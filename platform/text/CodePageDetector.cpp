/*
 * Runs exact tests on the bytes first and asks for a statistical guess only when they all fail;
 * the first test that accepts the text decides. The UTF-8 and code page 936 tests judge the whole
 * text, so one bad sequence anywhere rejects it. uchardet answers with a charset name, which a
 * fixed table turns into a code page number.
 */
#include "platform/text/CodePageDetector.h"

#include <uchardet/uchardet.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/text/CodePage.h"
#include "platform/text/IconvCodec.h"
#include "platform/text/Utf8.h"

namespace tessary::platform {
namespace {

struct CharsetCodePage {
  // Compared with strcmp, so spelling and case must match uchardet's names exactly.
  const char* charset;
  UINT code_page;
};

// uchardet's charset names and the Windows code pages that hold them.
constexpr CharsetCodePage kCharsets[] = {
    {"UTF-8", CP_UTF8},          {"ASCII", CP_US_ASCII},       {"GB18030", 54936},
    {"BIG5", 950},               {"SHIFT_JIS", 932},           {"EUC-JP", 51932},
    {"EUC-KR", 51949},           {"ISO-2022-JP", 50220},       {"ISO-2022-KR", 50225},
    {"WINDOWS-1250", 1250},      {"WINDOWS-1251", 1251},       {"WINDOWS-1252", 1252},
    {"WINDOWS-1253", 1253},      {"WINDOWS-1255", 1255},       {"WINDOWS-1256", 1256},
    {"WINDOWS-1257", 1257},      {"WINDOWS-1258", 1258},       {"ISO-8859-1", 28591},
    {"ISO-8859-2", 28592},       {"ISO-8859-3", 28593},        {"ISO-8859-4", 28594},
    {"ISO-8859-5", 28595},       {"ISO-8859-6", 28596},        {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},       {"ISO-8859-9", 28599},        {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605},      {"KOI8-R", 20866},            {"IBM852", 852},
    {"IBM855", 855},             {"IBM866", 866},              {"MAC-CYRILLIC", 10007},
    {"MAC-CENTRALEUROPE", 10029}, {"TIS-620", 874},
};

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    // char may be signed: without the cast 0xE4 would compare as -28 and pass for ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Decodes the whole text and drops the result; only the way the conversion stopped counts. A lead
// byte cut off at the end stops with kIncomplete, so it fails too.
bool IsWellFormedGbk(std::string_view bytes) {
  IconvCodec codec("UTF-16LE", "CP936");
  if (!codec.valid()) return false;
  std::string ignored;
  const char* input = bytes.data();
  size_t left = bytes.size();
  return codec.Convert(input, left, ignored) == IconvCodec::Stop::kDone;
}

UINT GuessWithUchardet(std::string_view bytes) {
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                          &uchardet_delete);
  if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return 0;
  // Tells the detector that no more bytes follow, so it settles its guess before the name is read.
  uchardet_data_end(detector.get());
  // The name belongs to the detector, which lives until this function returns.
  const char* charset = uchardet_get_charset(detector.get());
  if (charset == nullptr) return 0;
  for (const auto& entry : kCharsets) {
    if (std::strcmp(entry.charset, charset) == 0) return entry.code_page;
  }
  return 0;
}

}  // namespace

// The order matters because the tests overlap: ASCII text would also pass both later ones. The
// bytes C4 E3 fail as UTF-8, since E3 cannot continue C4, but form a valid pair in 936.
UINT DetectCodePage(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (IsAscii(bytes)) return CP_US_ASCII;
  if (IsWellFormedUtf8(bytes)) return CP_UTF8;
  if (IsWellFormedGbk(bytes)) return CP_GBK;
  return GuessWithUchardet(bytes);
}

}  // namespace tessary::platform
