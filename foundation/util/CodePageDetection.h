#pragma once

// Guessing the code page of URL bytes that are not Unicode. Stateless; any
// thread; needs no initialisation.

#include <cstdint>
#include <string>

namespace tessary {

// The platform's guess for the bytes: 20127 for ASCII, 65001 for
// well-formed UTF-8, 936 for well-formed GBK, else its statistical guess;
// 0 when there is none. `preferred` is accepted for the callers' sake; the
// guess does not depend on it.
uint32_t DetectCodePage(const std::string& bytes, uint32_t preferred);

// 0 with `*code_page` the guess; all-ASCII bytes are percent-decoded first.
// -11 for null or empty bytes or a null out pointer.
int DetectUrlCodePage(const char* bytes, uint32_t length, uint32_t* code_page);

}  // namespace tessary
