/*
 * Resolves a host and port into socket addresses ready for connecting, by two routes. The numeric
 * and system look-ups share getaddrinfo and differ only in a flag; the third queries one given
 * name server through a private resolver state and unpacks the DNS answers itself. Failures aren't
 * reported apart: each route just yields an empty list.
 */
#include "sdk/proxycheck/AddressLookup.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>

#include <cstring>

namespace kestrin {
namespace {

std::vector<ResolvedAddress> FromAddressInfo(const std::string& host, uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  addrinfo* found = nullptr;
  std::vector<ResolvedAddress> addresses;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return addresses;
  }
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
    // Guards the copy below, which writes into a fixed sockaddr_storage.
    if (at->ai_addrlen > sizeof(sockaddr_storage)) continue;
    ResolvedAddress& address = addresses.emplace_back();
    std::memcpy(&address.address, at->ai_addr, at->ai_addrlen);
    address.length = at->ai_addrlen;
  }
  freeaddrinfo(found);
  return addresses;
}

void AddRecords(const unsigned char* answer, int size, uint16_t port,
                std::vector<ResolvedAddress>& out) {
  ns_msg message{};
  if (ns_initparse(answer, size, &message) != 0) return;
  for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
    ns_rr record{};
    // A record that can't be parsed ends the reading, but addresses added before it are kept.
    if (ns_parserr(&message, ns_s_an, i, &record) != 0) return;
    if (ns_rr_class(record) != ns_c_in) continue;
    ResolvedAddress address;
    // The data length is checked along with the type, so the fixed-size copy never reads beyond
    // the record's data.
    if (ns_rr_type(record) == ns_t_a && ns_rr_rdlen(record) == 4) {
      auto& ipv4 = reinterpret_cast<sockaddr_in&>(address.address);
      ipv4.sin_family = AF_INET;
      ipv4.sin_port = htons(port);
      std::memcpy(&ipv4.sin_addr, ns_rr_rdata(record), 4);
      address.length = sizeof ipv4;
    } else if (ns_rr_type(record) == ns_t_aaaa && ns_rr_rdlen(record) == 16) {
      auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address.address);
      ipv6.sin6_family = AF_INET6;
      ipv6.sin6_port = htons(port);
      std::memcpy(&ipv6.sin6_addr, ns_rr_rdata(record), 16);
      address.length = sizeof ipv6;
    } else {
      continue;  // a CNAME on the way, or a malformed record
    }
    out.push_back(address);
  }
}

}  // namespace

bool LookupNumeric(const std::string& host, uint16_t port, std::vector<ResolvedAddress>& out) {
  // AI_NUMERICHOST makes getaddrinfo refuse names instead of asking the network, which is why this
  // returns at once. `out` is replaced even on failure.
  out = FromAddressInfo(host, port, AI_NUMERICHOST);
  return !out.empty();
}

std::vector<ResolvedAddress> LookupThroughSystem(const std::string& host, uint16_t port) {
  return FromAddressInfo(host, port, 0);
}

std::vector<ResolvedAddress> LookupThroughNameServer(const sockaddr_in& name_server,
                                                     const std::string& host, uint16_t port,
                                                     int seconds) {
  std::vector<ResolvedAddress> addresses;
  struct __res_state state {};
  if (res_ninit(&state) != 0) return addresses;
  // res_ninit loads the system's servers; these two lines replace them, so only the given server
  // is asked.
  state.nscount = 1;
  state.nsaddr_list[0] = name_server;
  state.retrans = seconds;
  // One try per query: with `seconds` 3, a silent server costs about 6 seconds for both record
  // types.
  state.retry = 1;
  unsigned char answer[NS_MAXMSG];
  for (int type : {ns_t_a, ns_t_aaaa}) {
    int size = res_nquery(&state, host.c_str(), ns_c_in, type, answer, sizeof answer);
    // A failed or empty A query doesn't stop the AAAA one. Results are appended, so IPv4 addresses
    // come first.
    if (size > 0) AddRecords(answer, size, port, addresses);
  }
  res_nclose(&state);
  return addresses;
}

}  // namespace kestrin
