#pragma once

// The one entry of the re-import library SDK/Sarnic.dll, shared by the
// library and the kernel's engine adapter. It reads the temporary files of
// an unfinished download and answers what a new task needs to continue it.
// Any thread may call it; calls are independent of each other.

#include <cstdint>

extern "C" {
// "Sarnic": `tempFile` is the unfinished download's temporary or
// configuration file; `configFolder` the type's configuration folder, or ""
// for a P2sp download. `reserved` is set to 0 by the caller and not read.
// `answer` (capacity *answerLength characters) receives the text that
// continues the download: the URL of a P2sp download, the ed2k link of an
// eMule download, the seed-file path of a Bt download. `detail` (capacity
// *detailLength) receives the data file or folder. On 0 both lengths hold the
// characters written, without the ending 0; any other answer is a failure.
typedef int (*SarnicFunction)(const char16_t* tempFile, const char16_t* configFolder,
                              uint32_t* reserved, char16_t* answer, uint32_t* answerLength,
                              char16_t* detail, uint32_t* detailLength);
}

inline constexpr char kSarnicEntry[] = "Sarnic";
inline constexpr uint32_t kSarnicAnswerCapacity = 4096;
inline constexpr uint32_t kSarnicDetailCapacity = 260;

inline constexpr int kSarnicOk = 0;
inline constexpr int kSarnicBadArgument = 1;  // a null pointer, or a buffer too small
inline constexpr int kSarnicUnknownFile = 2;  // not a temporary file the engine wrote
