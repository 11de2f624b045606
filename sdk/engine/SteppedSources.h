#pragma once

// The sources the engine moves step by step: made-up content, a local file
// copied, and bytes held in memory; and the source of a download that cannot
// begin. Not thread-safe: the task that owns one is guarded by the engine's
// lock.

#include <memory>
#include <string>

#include "sdk/engine/TransferSource.h"

namespace brevix {

// The content ContentByte gives, for downloads the engine does not make for
// real.
std::unique_ptr<TransferSource> MakeSimulatedSource();
// The bytes of the file at `path` (UTF-8), read as the task moves.
std::unique_ptr<TransferSource> MakeFileCopySource(const std::string& path);
std::unique_ptr<TransferSource> MakeBytesSource(std::string content);
// Fails with `errorCode` (QZTaskInfo::errorCode) at once when started,
// fetching and writing nothing.
std::unique_ptr<TransferSource> MakeFailedSource(uint32_t errorCode);

}  // namespace brevix
