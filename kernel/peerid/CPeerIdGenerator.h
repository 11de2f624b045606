#pragma once

// The peer id that identifies this computer to the peer-to-peer networks:
// 12 MAC digits, a 3-character suffix and a final character. It is built
// from the hardware identity and kept stable across runs through the
// peer-id store. The process's id is built once, on the first request, on
// the thread that asks (the kernel asks on its owning thread only).

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/peerid/PeerIdStore.h"
#include "tessary/WinTypes.h"
#include "platform/hardware/HardwareIdentity.h"

class CPeerIdGenerator {
 public:
  CPeerIdGenerator(std::shared_ptr<const tessary::platform::HardwareIdentity> hardware,
                   PeerIdStore store);

  // Builds the id, ending in '1', and rewrites the store. What the hardware
  // identity or the store throws passes through.
  std::string Build() const;

  // The process's id, from the installed hardware identity and the default
  // store; a build that threw is tried again on the next call.
  static const std::string& ProcessPeerId();

 private:
  std::string CurrentSerial() const;
  std::string CurrentMac(const std::vector<tessary::platform::NetworkAdapter>& adapters) const;
  std::string Suffix(const std::string& serial) const;
  std::string Finish(const ComputerRecord& record) const;

  // Immutable after construction.
  std::shared_ptr<const tessary::platform::HardwareIdentity> hardware_;
  PeerIdStore store_;
};

// Copies the process's id into `buffer` (no terminator), *length becoming
// its length, with the 16th character chosen by `flags`. 0 on success, -11
// for a null argument, -4 when the id is longer than *length (nothing is
// written), -20 when the id could not be built.
int GetPeerId(char* buffer, uint32_t* length, uint32_t flags);

// What the kernel answers the host for its 16-byte buffer: E_INVALIDARG for
// null, E_FAIL when the id could not be built, else S_OK.
HRESULT GetPeerIdForHost(char* buffer);
