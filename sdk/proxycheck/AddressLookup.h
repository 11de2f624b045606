#pragma once

// Blocking look-ups of a proxy's addresses. Any thread may call them; only
// the numeric one is sure to return at once (HostResolver bounds the others).

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

struct ResolvedAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The address a numeric host names; false for a host that is a name.
bool LookupNumeric(const std::string& host, uint16_t port, std::vector<ResolvedAddress>& out);

// Through the system's resolver; empty when the name does not resolve.
std::vector<ResolvedAddress> LookupThroughSystem(const std::string& host, uint16_t port);

// The A and AAAA records `name_server` answers for `host`, waiting up to
// `seconds` for each answer; empty when it answers none.
std::vector<ResolvedAddress> LookupThroughNameServer(const sockaddr_in& name_server,
                                                     const std::string& host, uint16_t port,
                                                     int seconds);

}  // namespace kestrin
