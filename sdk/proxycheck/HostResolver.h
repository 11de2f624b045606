#pragma once

// Resolves the proxy's host within the check's deadline. A name (not a
// numeric address) is looked up on a worker thread of its own, which the
// check stops waiting for at the deadline: a silent name server cannot hold
// the check past its time limit. A worker left behind finishes on its own;
// this library then stays loaded for the rest of the process, since the
// worker still runs its code. Any thread may call Resolve.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/proxycheck/AddressLookup.h"
#include "sdk/proxycheck/ProxyConnection.h"

namespace kestrin {

class HostResolver {
 public:
  // Without a name server the system's resolver answers.
  explicit HostResolver(std::optional<sockaddr_in> name_server)
      : name_server_(name_server) {}

  // kDone with at least one address, kFailed when the name does not
  // resolve, kTimedOut when the deadline came first.
  IoResult Resolve(const std::string& host, uint16_t port,
                   ProxyConnection::Clock::time_point deadline,
                   std::vector<ResolvedAddress>& out) const;

 private:
  const std::optional<sockaddr_in> name_server_;
};

}  // namespace kestrin
