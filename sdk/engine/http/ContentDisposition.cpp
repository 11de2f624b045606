/*
 * Splits the header into its parameters, takes the extended name or else the plain one, and puts
 * the result before the path guard. Parameter walks the header afresh for each name asked, and a
 * name the guard refuses becomes an empty string, not a repaired one.
 */
#include "sdk/engine/http/ContentDisposition.h"

#include <cctype>
#include <optional>

#include "platform/file/PathGuard.h"
#include "sdk/linkparser/LinkText.h"

namespace brevix::http {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value of parameter `name` in "type; a=b; c="d"", unquoted.
std::optional<std::string> Parameter(std::string_view header, std::string_view name) {
  size_t at = header.find(';');
  while (at != std::string_view::npos) {
    size_t start = header.find_first_not_of(" \t", at + 1);
    if (start == std::string_view::npos) return std::nullopt;
    size_t equals = header.find('=', start);
    if (equals == std::string_view::npos) return std::nullopt;
    std::string key = Lower(header.substr(start, equals - start));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    size_t valueStart = header.find_first_not_of(" \t", equals + 1);
    std::string value;
    size_t next;
    if (valueStart != std::string_view::npos && header[valueStart] == '"') {
      // A semicolon inside quotes belongs to the value, so the search for the next parameter
      // starts only at the closing quote. A backslash is dropped and the character after it kept,
      // so an escaped quote does not end the value.
      size_t i = valueStart + 1;
      for (; i < header.size() && header[i] != '"'; ++i) {
        if (header[i] == '\\' && i + 1 < header.size()) ++i;
        value += header[i];
      }
      next = header.find(';', i);
    } else {
      next = header.find(';', equals);
      if (valueStart != std::string_view::npos && valueStart < next) {
        value = std::string(header.substr(valueStart, next == std::string_view::npos ? std::string_view::npos
                                                                                     : next - valueStart));
      }
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    if (key == name) return value;
    at = next;
  }
  return std::nullopt;
}

}  // namespace

std::string ContentDispositionFileName(std::string_view value) {
  std::string name;
  constexpr std::string_view kUtf8 = "utf-8''";
  // An extended value in another charset, or with a language tag between its quotes, fails this
  // prefix test and the plain name is tried instead. Decoding comes before the guard's check, so
  // "%2F" is judged as the slash it stands for.
  if (auto extended = Parameter(value, "filename*"); extended && Lower(extended->substr(0, kUtf8.size())) == kUtf8) {
    name = morvale::PercentDecode(extended->substr(kUtf8.size()), false);
  } else if (auto plain = Parameter(value, "filename")) {
    name = *plain;
  }
  return tessary::platform::IsSafeEntryName(morvale::Utf8ToUtf16(name)) ? name : std::string();
}

}  // namespace brevix::http
