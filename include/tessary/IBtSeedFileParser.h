#pragma once

// The parser of one seed file and the host's callback that hears when a
// parse is done. Declaration order is slot order. Owning thread only.

#include "tessary/IBtSeedFileInfo.h"

inline constexpr IID IID_IBtSeedFileParser =
    tessary::platform::MakeGuid("{16C27FD1-E850-4F4B-BDC4-9EEFA86A3909}");
inline constexpr IID IID_IBtSeedFileParserParseCallback =
    tessary::platform::MakeGuid("{623D0E07-3D76-434C-87D9-FF33B61E138F}");

struct IBtSeedFileParser;

struct IBtSeedFileParserParseCallback : IUnknown {
  virtual HRESULT Complete(IBtSeedFileParser* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IBtSeedFileParserParseCallback() = default;
};

struct IBtSeedFileParser : IUnknown {
  // Reads and parses the torrent on a worker; the callback (may be null)
  // hears S_OK or why it failed. S_FALSE, with Complete(S_OK) at once, when
  // parsed already.
  virtual HRESULT ParseAsync(IBtSeedFileParserParseCallback* callback, ULONG cookie) = 0;
  // The parsed torrent, counted; E_FAIL before a parse succeeded.
  virtual HRESULT GetResult(IBtSeedFileInfo** result) = 0;

 protected:
  ~IBtSeedFileParser() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtSeedFileParserParseCallback>) {
  return IID_IBtSeedFileParserParseCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<IBtSeedFileParser>) { return IID_IBtSeedFileParser; }
