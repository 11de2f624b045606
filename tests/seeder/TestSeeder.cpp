// tessary_test_seeder TORRENT FOLDER [BYTES_PER_SECOND]: makes a version-1
// torrent of the files below FOLDER (named after it, files in path order, so
// a script knows their positions) whose tracker is this program's web server on loopback, seeds
// it from a libtorrent session on 127.0.0.1, prints the seed's port and only
// then writes TORRENT, so whoever sees the file finds a seed. It seeds until
// its standard input ends: a script holds it open through io.popen(..., "w").
// With BYTES_PER_SECOND it sends no faster, so a test can stop a download
// half way.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include "LocalHttpServer.h"
#include "LocalSeed.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeedSeconds = 60;

bool Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s TORRENT FOLDER [BYTES_PER_SECOND]\n", argv[0]);
    return 2;
  }
  const fs::path torrentPath = argv[1];
  const fs::path root = fs::absolute(argv[2]).lexically_normal();
  const fs::path staged = torrentPath.string() + ".seeding";
  tessary::example::LocalHttpServer tracker(torrentPath);
  tessary::example::LocalSeed seed;
  if (argc == 4) seed.LimitUpload(std::atoi(argv[3]));
  const std::string announce = tracker.AnnounceUrl();
  const std::string torrent = announce.empty() ? "" : tessary::example::MakeTorrentOfFolder(root, announce);
  if (torrent.empty() || !Write(staged, torrent) || !seed.Seed(staged, root.parent_path(), kSeedSeconds) ||
      seed.Port() == 0) {
    std::fprintf(stderr, "%s: no seed of %s\n", argv[0], root.c_str());
    return 1;
  }
  tracker.Track(seed.Port());
  std::error_code error;
  fs::rename(staged, torrentPath, error);
  if (error) {
    std::fprintf(stderr, "%s: %s could not be written\n", argv[0], torrentPath.c_str());
    return 1;
  }
  std::printf("seeding %s at 127.0.0.1:%u\n", root.c_str(), static_cast<unsigned>(seed.Port()));
  std::fflush(stdout);
  std::cin.ignore(std::numeric_limits<std::streamsize>::max());
  return 0;
}
