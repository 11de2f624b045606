#pragma once

// The peer-id store "pub_store.dat": an INI file with the section "peerid"
// holding the suffix ("rand") and the computer record ("computer"). It lies
// in the machine's common data folder, shared by all users, so what it holds
// is checked before use. Called on the thread that builds the peer id.

#include <filesystem>
#include <optional>
#include <string>

#include "kernel/peerid/ComputerRecord.h"

class PeerIdStore {
 public:
  explicit PeerIdStore(std::filesystem::path file) : file_(std::move(file)) {}

  // <common data>/Corvane Network/ZuzezoduDav/pub_store.dat; the folders are
  // created when missing. Empty (a store that reads as empty and takes no
  // writes) when a folder on the way is a link or one another user can
  // change (platform/file/SharedFolder.h).
  static std::filesystem::path DefaultFile();

  // The stored suffix: "000" when there is none, empty when the key is empty.
  std::string ReadRand() const;
  bool WriteRand(const std::string& suffix) const;

  // Nothing when the record is missing or damaged.
  std::optional<ComputerRecord> ReadComputer() const;
  // A failed write is not reported: the id is still good for this process.
  void WriteComputer(const ComputerRecord& record) const;

 private:
  std::filesystem::path file_;  // immutable after construction
};
