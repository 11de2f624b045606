#pragma once

// The checked arguments of one creation entry of the task manager, as the
// task type's creator receives them. Texts and arrays are the caller's and
// live only for the call.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>
#include <variant>

#include "platform/com/Bstr.h"

struct IP2spTaskImporterResult;
struct IBtSeedFileInfo;
struct IBtTaskImporterResult;
struct IEmuleTaskImporterResult;

namespace QzTessary {

struct P2spCreateRequest {
  enum Kind { kPlain, kPreDownload, kComplete };
  Kind kind = kPlain;
  BSTR url = nullptr;
  BSTR referenceUrl = nullptr;  // may be null
  // Null for a pre-download task.
  BSTR savePath = nullptr;
  BSTR name = nullptr;
  BSTR description = nullptr;
  ULONG urlCodePage = 0;
  ULONG referenceUrlCodePage = 0;
  // kComplete only; creationTime is below completionTime.
  uint64_t creationTime = 0;
  uint64_t completionTime = 0;
  uint64_t fileSize = 0;
};

struct P2spImportRequest {
  IP2spTaskImporterResult* result = nullptr;
};

struct BtCreateRequest {
  BSTR seedFilePath = nullptr;
  IBtSeedFileInfo* seedFileInfo = nullptr;
  BSTR savePath = nullptr;
  BSTR name = nullptr;
  std::span<const ULONG> fileIndexes{};
  // Empty when the caller passed no array.
  std::span<const BSTR> trackerUrls{};
};

struct BtImportRequest {
  IBtTaskImporterResult* result = nullptr;
  IBtSeedFileInfo* seedFileInfo = nullptr;
  std::span<const ULONG> fileIndexes{};
  // Empty when the caller passed no array.
  std::span<const BSTR> trackerUrls{};
};

struct EmuleCreateRequest {
  BSTR ed2kLink = nullptr;
  BSTR referenceUrl = nullptr;  // may be null
  BSTR savePath = nullptr;
  BSTR name = nullptr;
  BSTR description = nullptr;
};

struct EmuleImportRequest {
  IEmuleTaskImporterResult* result = nullptr;
};

struct GroupCreateRequest {
  BSTR name = nullptr;
  BSTR description = nullptr;
};

struct MagnetCreateRequest {
  BSTR magnetLink = nullptr;
  BSTR savePath = nullptr;
};

using TaskCreateRequest = std::variant<P2spCreateRequest, P2spImportRequest, BtCreateRequest, BtImportRequest,
                                       EmuleCreateRequest, EmuleImportRequest, GroupCreateRequest,
                                       MagnetCreateRequest>;

}  // namespace QzTessary
