#pragma once
// The kernel's own result codes. Both families carry the severity bit, so
// FAILED() holds for every one of them. KRN_E_ codes (facility 0x400) are
// also what the download engine answers; codes of that family that have no
// name here are passed on unchanged. GEN_E_ codes (facility 0x401) cover
// enumeration, lookup, sink matching and stopped operations.
// Plain constants: usable from any thread.

#include "tessary/WinTypes.h"

inline constexpr HRESULT KRN_E_INVALID_PROXY_TYPE = MakeHresult(0x84000001);
inline constexpr HRESULT KRN_E_URL_USER_TOO_LONG = MakeHresult(0x84000004);
inline constexpr HRESULT KRN_E_URL_PASSWORD_TOO_LONG = MakeHresult(0x84000005);
inline constexpr HRESULT KRN_E_URL_PATH_TOO_LONG = MakeHresult(0x84000008);
inline constexpr HRESULT KRN_E_URL_HOST_TOO_LONG = MakeHresult(0x84000009);
inline constexpr HRESULT KRN_E_URL_SCHEMA_TOO_LONG = MakeHresult(0x8400000A);
inline constexpr HRESULT KRN_E_OBJECT_DETACHED = MakeHresult(0x84000010);
inline constexpr HRESULT KRN_E_TASK_NOT_COMPLETED = MakeHresult(0x84000011);
inline constexpr HRESULT KRN_E_HASH_NOT_READY = MakeHresult(0x84000012);
inline constexpr HRESULT KRN_E_ALLOCATION_FAILED = MakeHresult(0x84000013);
inline constexpr HRESULT KRN_E_TIMEOUT = MakeHresult(0x84000015);
inline constexpr HRESULT KRN_E_TASK_NOT_LOADED = MakeHresult(0x84000017);
inline constexpr HRESULT KRN_E_TASK_EXTRA_NOT_LOADED = MakeHresult(0x84000018);
inline constexpr HRESULT KRN_E_PROXY_VERIFY_FAILED = MakeHresult(0x84000019);
inline constexpr HRESULT KRN_E_PROXY_VERIFY_REJECTED = MakeHresult(0x8400001A);
inline constexpr HRESULT KRN_E_INVALID_CHILD_INDEX = MakeHresult(0x8400001C);
inline constexpr HRESULT KRN_E_CHILD_NOT_EMPTY = MakeHresult(0x8400001D);
inline constexpr HRESULT KRN_E_NOT_INITIALIZED = MakeHresult(0x8400001F);
inline constexpr HRESULT KRN_E_TASK_ACTIVE = MakeHresult(0x84000020);
inline constexpr HRESULT KRN_E_BT_IMPORT_CANCELLED = MakeHresult(0x84000026);
inline constexpr HRESULT KRN_E_TASK_ALREADY_STORED = MakeHresult(0x84000028);
inline constexpr HRESULT KRN_E_TASK_PREDOWNLOADING = MakeHresult(0x8400002B);
inline constexpr HRESULT KRN_E_FILE_NOT_FOUND = MakeHresult(0x8400002C);
inline constexpr HRESULT KRN_E_FILE_EXISTS = MakeHresult(0x8400002D);
inline constexpr HRESULT KRN_E_SEED_FILE_UNAVAILABLE = MakeHresult(0x8400002F);
inline constexpr HRESULT KRN_E_TASK_WAITING = MakeHresult(0x84000030);
inline constexpr HRESULT KRN_E_INVALID_STATE = MakeHresult(0x84000031);
inline constexpr HRESULT KRN_E_TASK_DATA_DISCARDED = MakeHresult(0x84000032);
inline constexpr HRESULT KRN_E_FILE_NAME_FIXED = MakeHresult(0x84000033);
inline constexpr HRESULT KRN_E_TASK_COMPLETED = MakeHresult(0x84000034);
inline constexpr HRESULT KRN_E_TASK_PENDING = MakeHresult(0x84000035);
inline constexpr HRESULT KRN_E_DATABASE_OPEN_FAILED = MakeHresult(0x84000038);
inline constexpr HRESULT KRN_E_FILE_NOT_SELECTED = MakeHresult(0x8400003A);
inline constexpr HRESULT KRN_E_FILE_CID_NOT_READY = MakeHresult(0x8400003B);
inline constexpr HRESULT KRN_E_CHANGE_PENDING = MakeHresult(0x8400003C);
inline constexpr HRESULT KRN_E_TASK_NOT_RUNNING = MakeHresult(0x8400003F);
inline constexpr HRESULT KRN_E_EMULE_IMPORT_CANCELLED = MakeHresult(0x84000040);
// Uninitialize: changes answered before the stop could not all be stored.
inline constexpr HRESULT KRN_E_CHANGES_NOT_STORED = MakeHresult(0x84000060);
// InitializeInitially: another kernel holds the folder (its "TaskDb.dat.lock").
inline constexpr HRESULT KRN_E_FOLDER_IN_USE = MakeHresult(0x84000061);

inline constexpr HRESULT GEN_E_NO_MORE_ITEMS = MakeHresult(0x84010001);
inline constexpr HRESULT GEN_E_NOT_FOUND = MakeHresult(0x84010003);
inline constexpr HRESULT GEN_E_NO_MATCHING_SINK = MakeHresult(0x84010004);
inline constexpr HRESULT GEN_E_OPERATION_STOPPED = MakeHresult(0x84010006);

// The families must read as failures, or enumerators answering
// GEN_E_NO_MORE_ITEMS would look successful to SUCCEEDED().
static_assert(FAILED(KRN_E_INVALID_PROXY_TYPE) && FAILED(GEN_E_OPERATION_STOPPED));
