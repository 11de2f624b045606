#pragma once

// The fixed-size URL record that the P2sp download helper and the URL info
// objects exchange. No pointers, so the byte offsets are kept exactly.
// Texts are UTF-16 code units, not terminated; their length fields count
// characters.

#include <cstddef>
#include <cstdint>

namespace tessary {

struct UrlInfoRecord {
  uint32_t schemeLength;
  char16_t scheme[256];  // including "://"
  uint32_t userLength;
  char16_t user[256];
  uint32_t passwordLength;
  char16_t password[256];
  uint32_t hostLength;
  char16_t host[256];
  uint32_t port;
  uint32_t pathLength;
  char16_t path[1024];  // from '/', with any query
  uint32_t codePage;    // the code page the URL was parsed with, all ones when unknown
};

static_assert(offsetof(UrlInfoRecord, scheme) == 4);
static_assert(offsetof(UrlInfoRecord, userLength) == 516);
static_assert(offsetof(UrlInfoRecord, passwordLength) == 1032);
static_assert(offsetof(UrlInfoRecord, hostLength) == 1548);
static_assert(offsetof(UrlInfoRecord, port) == 2064);
static_assert(offsetof(UrlInfoRecord, pathLength) == 2068);
static_assert(offsetof(UrlInfoRecord, path) == 2072);
static_assert(offsetof(UrlInfoRecord, codePage) == 4120);
static_assert(sizeof(UrlInfoRecord) == 4124);

}  // namespace tessary
