#pragma once

// The native client's BitTorrent part: it writes a few files of its own, makes
// a multi-file torrent of them, seeds it from a libtorrent session of its own
// on loopback that its local tracker names, parses it through the kernel,
// downloads some of its files from that seed as a Bt task while it prints
// each file's progress, checks
// them where the kernel says they are once the task seeds, and stops the
// seeding.

#include <filesystem>

#include "tessary/ITaskMgr.h"
#include "tessary/ITessary.h"

namespace tessary::example {

// The demo's files and torrent go below `folder`, the download into
// `downloads`; 0 on success, else 1 with the failure printed.
int DownloadTorrent(ITessary* kernel, ITaskMgr* taskMgr, const std::filesystem::path& folder,
                    const std::filesystem::path& downloads);

}  // namespace tessary::example
