#pragma once

// Error mapping: how a finished curl transfer's result becomes the engine's
// failure code (QZTaskInfo::errorCode). Pure functions; any thread.

#include <curl/curl.h>

#include <cstdint>

namespace brevix::http {

// `status` is the last HTTP status or FTP reply (CURLINFO_RESPONSE_CODE).
uint32_t FailureCode(CURLcode result, long status);

// True when a request that asked to resume at a non-zero offset failed only
// because the server cannot serve that range: the download starts over.
bool CallsForStartOver(CURLcode result, long status);

}  // namespace brevix::http
