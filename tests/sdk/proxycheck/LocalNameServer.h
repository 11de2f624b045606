#pragma once

// A name server for tests on a free UDP port of 127.0.0.1. Answering, it
// gives the A record 127.0.0.1 for its one known name, no record of other
// types for that name, and "no such name" for every other; silent, it reads
// the queries and answers none. The destructor stops its thread.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/sdk/proxycheck/LoopbackServer.h"

namespace tessary::test {

class LocalNameServer {
 public:
  enum class Mode { kAnswer, kSilent };

  LocalNameServer(Mode mode, std::string known_name = {})
      : mode_(mode), known_name_(std::move(known_name)) {
    server_.Start([this] { Serve(); });
  }

  ~LocalNameServer() { server_.Stop(); }

  // "127.0.0.1:port", as the checker's name-server setting takes it.
  std::string setting() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  int queries() const { return queries_.load(); }

 private:
  void Serve() {
    while (server_.WaitReadable(server_.socket())) {
      unsigned char query[512];
      sockaddr_in from{};
      socklen_t from_length = sizeof from;
      ssize_t size = recvfrom(server_.socket(), query, sizeof query, 0,
                              reinterpret_cast<sockaddr*>(&from), &from_length);
      if (size < 12) continue;
      ++queries_;
      if (mode_ == Mode::kAnswer) Answer(query, static_cast<size_t>(size), from);
    }
  }

  // The question's name in dotted form, and where its type begins.
  static bool ReadQuestion(const unsigned char* query, size_t size, std::string& name,
                           size_t& type_at) {
    size_t at = 12;
    while (at < size && query[at] != 0) {
      size_t label = query[at];
      if (at + 1 + label >= size) return false;
      if (!name.empty()) name += '.';
      name.append(reinterpret_cast<const char*>(query + at + 1), label);
      at += 1 + label;
    }
    type_at = at + 1;
    return type_at + 4 <= size;
  }

  void Answer(const unsigned char* query, size_t size, const sockaddr_in& to) {
    std::string name;
    size_t type_at = 0;
    if (!ReadQuestion(query, size, name, type_at)) return;
    bool known = name == known_name_;
    bool wants_a = query[type_at] == 0 && query[type_at + 1] == 1;
    std::string reply(reinterpret_cast<const char*>(query), type_at + 4);  // header and question
    reply[2] = static_cast<char>(0x81);                // a response; recursion was desired
    reply[3] = static_cast<char>(known ? 0x80 : 0x83);  // recursion available; 3: no such name
    reply[6] = 0;
    reply[7] = known && wants_a ? 1 : 0;  // answer count
    reply[8] = reply[9] = reply[10] = reply[11] = 0;
    if (known && wants_a) {
      // The question's name by pointer, type A, class IN, 60 s, 127.0.0.1.
      reply += std::string("\xC0\x0C\x00\x01\x00\x01\x00\x00\x00\x3C\x00\x04\x7F\x00\x00\x01", 16);
    }
    (void)!sendto(server_.socket(), reply.data(), reply.size(), 0,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // Immutable after construction.
  const Mode mode_;
  const std::string known_name_;
  // Written by the server thread.
  std::atomic<int> queries_{0};
  LoopbackServer server_{SOCK_DGRAM};
};

}  // namespace tessary::test
