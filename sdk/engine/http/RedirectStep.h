#pragma once

// What the request after a redirect carries over from the one before: the
// Referer is the URL redirected from (without its user part and fragment),
// cut to its origin (scheme, host, port) when the redirect leads to another
// origin, and the task's cookie goes only to the host it was given for.
// Stateless; any thread.

#include <optional>
#include <string>

namespace brevix::http {

struct RedirectStep {
  std::string referer;
  bool sameHost = false;
};

// Nothing when either URL does not parse.
std::optional<RedirectStep> StepOfRedirect(const std::string& from, const std::string& to);

}  // namespace brevix::http
