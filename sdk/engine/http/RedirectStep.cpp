/*
 * Compares both ends of a redirect part by part with curl's URL parser, then cuts the first URL
 * down to the next Referer. A URL that does not parse ends the step with nothing.
 */
#include "sdk/engine/http/RedirectStep.h"

#include <curl/curl.h>

#include <initializer_list>
#include <memory>

namespace brevix::http {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

Url Parse(const std::string& text) {
  Url url(curl_url());
  // Without flags curl rejects a URL that has no scheme, so a relative target must be made
  // absolute before it comes here.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
  return url;
}

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

// Drops the parts of `url` named, then gives its text.
std::optional<std::string> Without(CURLU* url, std::initializer_list<CURLUPart> parts) {
  for (CURLUPart part : parts) curl_url_set(url, part, nullptr, 0);
  return Part(url, CURLUPART_URL);
}

}  // namespace

std::optional<RedirectStep> StepOfRedirect(const std::string& from, const std::string& to) {
  Url source = Parse(from);
  Url target = Parse(to);
  if (!source || !target) return std::nullopt;
  const auto same = [&](CURLUPart part, unsigned flags = 0) {
    return Part(source.get(), part, flags) == Part(target.get(), part, flags);
  };
  RedirectStep step;
  step.sameHost = same(CURLUPART_HOST);
  // The scheme's default port stands in for a missing one: https without a port matches https with
  // 443.
  const bool sameOrigin = step.sameHost && same(CURLUPART_SCHEME) && same(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // Without strips source itself, so the comparisons have to come first. From /a?b=1#c the same
  // origin keeps /a?b=1, another origin neither path nor query.
  std::optional<std::string> referer =
      sameOrigin ? Without(source.get(), {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_FRAGMENT})
                 : Without(source.get(), {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_FRAGMENT, CURLUPART_QUERY,
                                          CURLUPART_PATH});
  if (!referer) return std::nullopt;
  step.referer = std::move(*referer);
  return step;
}

}  // namespace brevix::http
