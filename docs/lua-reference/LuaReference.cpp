#include "docs/lua-reference/LuaReference.h"

#include <string_view>

#include "luahost/frame/LuaClassRegistry.h"

namespace tessary::luahost {
namespace {

constexpr std::string_view kPreamble = R"(# Lua reference

Generated from the Lua host's class list and method tables by `docs/lua-reference`; do not edit.
After a change to a class, run `cmake --build BUILD --target lua-reference` to write it again
(the test `LuaReferenceUpToDate` fails while it is out of date).

A script reaches the kernel through the global objects below and calls every method with `:` on its
object. A class answers its parent's methods too. Results come in the host's order: the result code
`hr` first (0 is S_OK, 1 S_FALSE, failures are negative numbers, E_INVALIDARG is -2147024809), then
the out values. A wrong object or argument is a Lua error.

| in a signature | meaning |
|---|---|
| `int32`, `uint32`, `int64` | a number that must fit; an unsigned 32-bit value may also be given as its signed form |
| `int` | a number (anything else reads as 0) that must fit 32 bits |
| `uint16`, `uint8` | a number that must fit, kept to its low bits |
| `text` | a string, up to its first zero byte; `bytes` keeps every byte |
| `hex` | upper-case hexadecimal digits, two per byte |
| `[x]` | may be left out or nil |
| `[tag]` | a tag number, all ones when left out |
| `[size]` | a size, all ones (no size) when left out |
| `[bool=true]` | true when left out or nil |
| `{x}` | a table of x, from index 1 |
| `x or {x}` | one value or a table of them |
| `[handler, uint32 cookie]` | a function, or a table of functions by callback name, called on the owning thread when the operation completes, and the cookie it gets back; left out: no callback |
| `ClassName` | an object of that class (or of a class derived from it) |
| `x?` | pushed only when one came back |
| `hr; ok: ...` | the values after `ok:` are pushed only when `hr` is a success |
)";

constexpr std::string_view kPrefixes[] = {"Ombrel.Tessary.", "Ombrel.VipAccelerateTaskMapMgr."};
constexpr std::string_view kSuffix = ".Class";

std::string ShortName(std::string_view name) {
  for (std::string_view prefix : kPrefixes) {
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  }
  if (name.ends_with(kSuffix)) name.remove_suffix(kSuffix.size());
  // The typed task faces live under "Task."; scripts know them by their own names.
  constexpr std::string_view kTaskFamily = "Task.";
  if (name.starts_with(kTaskFamily)) name.remove_prefix(kTaskFamily.size());
  return std::string(name);
}

template <class Kind>
struct KindText {
  Kind kind;
  std::string_view text;
};

constexpr KindText<Arg> kArgTexts[] = {
    {Arg::Int32, "int32"},   {Arg::UInt32, "uint32"},       {Arg::LenientInt, "int"},  {Arg::U16, "uint16"},
    {Arg::U8, "uint8"},      {Arg::I64, "int64"},           {Arg::Bool, "bool"},       {Arg::OptBoolTrue, "[bool=true]"},
    {Arg::Text, "text"},     {Arg::OptText, "[text]"},      {Arg::OptTag, "[tag]"},    {Arg::OptSize, "[size]"},
};
constexpr KindText<Out> kOutTexts[] = {
    {Out::Int32, "int32"}, {Out::UInt32, "uint32"}, {Out::U16, "uint16"},          {Out::U64, "uint64"},
    {Out::Bool, "bool"},   {Out::Text, "text"},     {Out::TextNonEmpty, "text?"},
};

template <class Kind, size_t N>
std::string_view TextOf(const KindText<Kind> (&texts)[N], Kind kind) {
  for (const auto& entry : texts) {
    if (entry.kind == kind) return entry.text;
  }
  return "?";
}

std::string_view ArgText(Arg kind) { return TextOf(kArgTexts, kind); }
std::string_view OutText(Out kind) { return TextOf(kOutTexts, kind); }

template <class Kinds, class Text>
std::string Joined(const Kinds& kinds, int count, Text text) {
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (i > 0) joined += ", ";
    joined += text(kinds[i]);
  }
  return joined;
}

struct Signature {
  std::string arguments;
  std::string results;
};

Signature SignatureOf(const MethodDoc& doc) {
  if (doc.signature != nullptr) {
    const std::string_view text = doc.signature;
    const size_t arrow = text.find("->");
    const std::string_view before = arrow == std::string_view::npos ? std::string_view() : text.substr(0, arrow);
    const std::string_view after = arrow == std::string_view::npos ? text : text.substr(arrow + 2);
    auto trimmed = [](std::string_view part) {
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
      return std::string(part);
    };
    return {trimmed(before), trimmed(after)};
  }
  std::string results = "hr";
  if (doc.outCount > 0) {
    results += doc.when == When::OnSuccess ? "; ok: " : ", ";
    results += Joined(doc.outs, doc.outCount, OutText);
  }
  return {Joined(doc.args, doc.argCount, ArgText), results};
}

// A table cell: the pipes of a signature would end it.
std::string Cell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

void AppendClass(std::string& out, const LuaClassEntry& entry) {
  out += "\n## " + ShortName(entry.name) + "\n\n`" + entry.name + "`";
  if (entry.parent != nullptr) out += "; parent " + ShortName(entry.parent);
  if (entry.globalObject != nullptr) out += std::string("; the global `_G[\"") + entry.globalObject + "\"]`";
  out += ".\n\n";
  const LuaClassMethods methods = entry.methods();
  if (methods.docs.empty()) {
    out += "No methods of its own.\n";
    return;
  }
  out += "| method | arguments | results |\n|---|---|---|\n";
  for (const MethodDoc& doc : methods.docs) {
    const Signature signature = SignatureOf(doc);
    out += std::string("| ") + doc.name + " | " + Cell(signature.arguments) + " | " + Cell(signature.results) + " |\n";
  }
}

}  // namespace

std::string LuaReferenceMarkdown() {
  std::string out(kPreamble);
  out += "\n## Classes\n\n| class | parent | methods |\n|---|---|---|\n";
  for (const LuaClassEntry& entry : LuaClasses()) {
    out += "| " + ShortName(entry.name) + " | " + (entry.parent != nullptr ? ShortName(entry.parent) : "") + " | " +
           std::to_string(entry.methods().docs.size()) + " |\n";
  }
  for (const LuaClassEntry& entry : LuaClasses()) AppendClass(out, entry);
  return out;
}

}  // namespace tessary::luahost
