/*
 * Ties each stored property to a statement id, a merge kind, a stop rule and a list of value
 * types, all fixed at compile time. The template's Init binds the values in the listed order, so
 * the list must match the statement's parameters. Creating CSetTaskStatusCommand with task 42,
 * status 4 and time 1000 binds 4, 1000, 42 to statement 90; creating
 * CSetBtTaskFileReceivedSizeCommand with task 42, file 3 and size 500 binds 500, 42, 3 to
 * statement 124. Absorbed writes of kind kSetTaskOrdinary do not replace each other: two names
 * both run, in order, and the later one stays.
 */
#pragma once
// The set-property commands, one per stored property or property group:
// statement (of the storage statement table), merge kind, whether it is kept
// at stop, and the values it binds in statement order before the task id.
// Each is made with `Cmd::Create(command, taskId, values...)` (per-file ones:
// `taskId, fileIndex, value`) and posted by the caller.

#include <cstdint>
#include <span>
#include <string_view>

#include "task/commands/CSetBtTaskDownloadFileCommand.h"
#include "task/commands/CSetBtTaskFileStatusCommand.h"
#include "task/commands/CSetTaskBlockInfoCommand.h"
#include "task/commands/CSetTaskPropertyCommandT.h"

namespace QzTessary {

using Text = std::u16string_view;
using Bytes = std::span<const uint8_t>;
// Passed as KeptAtStop, it makes GetStopTimeFlag answer 0x40, and an absorbed write then still
// runs after the stop event is set. It does not protect a write from the other reasons for
// skipping: one that is superseded, or that follows a write whose run answered FALSE, is left out
// all the same. The status, data-transfer and file received-size commands combine this value with
// a superseding kind, so at stop the newest absorbed one of each is written and the older ones are
// not.
inline constexpr bool kKeptAtStop = true;
// With this value an absorbed write is skipped if the stop event is set when its turn comes, and
// the row keeps what it held. A skipped write never sets ran_, so the delivery does not report it
// as a failure. The rule covers absorbed writes only: a description command that runs as the
// absorber, or alone, executes its own statements without looking at the flag. Use it for a value
// whose loss at stop is acceptable, since the same property may be stored or dropped depending on
// how the commands were merged.
inline constexpr bool kDroppedAtStop = false;

// clang-format off
// P2sp tasks.
using CSetP2spTaskOriginResourceRetryStrategyCommand = CSetTaskPropertyCommandT<70, kSetTaskOrdinary, kKeptAtStop, int32_t /*times*/, int32_t /*interval*/>;
using CSetP2spTaskResourceUsageStrategyCommand      = CSetTaskPropertyCommandT<71, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetP2spTaskResourceReportStrategyCommand     = CSetTaskPropertyCommandT<72, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetTaskResourceQueryInfoCommand              = CSetTaskPropertyCommandT<74, kSetTaskOrdinary, kKeptAtStop, Bytes /*cid*/, int64_t /*size*/>;
using CSetTaskStatisticsReferenceUrlCommand         = CSetTaskPropertyCommandT<75, kSetTaskOrdinary, kKeptAtStop, Text, int32_t /*code page*/>;
using CSetP2spTaskOriginResourceThreadCountCommand  = CSetTaskPropertyCommandT<76, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetP2spTaskDownloadSpeedLimitCommand         = CSetTaskPropertyCommandT<77, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetP2spTaskCookieCommand                     = CSetTaskPropertyCommandT<78, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetP2spTaskUserAgentCommand                  = CSetTaskPropertyCommandT<79, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetP2spTaskFileNameFixedCommand              = CSetTaskPropertyCommandT<84, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetP2spTaskHttpRequestHeaderCommand          = CSetTaskPropertyCommandT<85, kSetTaskOrdinary, kKeptAtStop, Utf8Blob>;
using CSetP2spTaskDisplayUrlCommand                 = CSetTaskPropertyCommandT<86, kSetTaskOrdinary, kKeptAtStop, Text>;

// Every task.
using CSetTaskSavePathCommand                   = CSetTaskPropertyCommandT<81, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetTaskNameCommand                       = CSetTaskPropertyCommandT<82, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetTaskNamingTypeCommand                 = CSetTaskPropertyCommandT<83, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetTaskDescriptionCommand                = CSetTaskPropertyCommandT<87, kSetTaskOrdinary, kDroppedAtStop, Text>;
using CSetTaskCidCommand                        = CSetTaskPropertyCommandT<88, kSetTaskOrdinary, kKeptAtStop, Bytes /*20 bytes, or none*/>;
using CSetTaskGcidCommand                       = CSetTaskPropertyCommandT<89, kSetTaskOrdinary, kKeptAtStop, Bytes /*20 bytes, or none*/>;
using CSetTaskStatusCommand                     = CSetTaskPropertyCommandT<90, kSetTaskStatus, kKeptAtStop, int32_t /*status*/, int64_t /*change time*/>;
using CSetTaskFileCreatedCommand                = CSetTaskPropertyCommandT<91, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetTaskResourceSizeCommand               = CSetTaskPropertyCommandT<92, kSetTaskOrdinary, kKeptAtStop, int64_t>;
using CSetTaskDataTransStatusCommand            = CSetTaskPropertyCommandT<94, kSetTaskDataTransStatus, kKeptAtStop,
                                                  int64_t /*received*/, int64_t /*sent*/, int64_t /*valid received*/, int64_t /*downloading period*/>;
using CSetTaskCompletionTimeCommand             = CSetTaskPropertyCommandT<95, kSetTaskOrdinary, kKeptAtStop, int64_t>;
using CSetTaskRemovingToRecycleTimeCommand      = CSetTaskPropertyCommandT<96, kSetTaskOrdinary, kKeptAtStop, int64_t /*recycle time*/, int64_t /*change time*/>;
using CSetTaskUserReadCommand                   = CSetTaskPropertyCommandT<97, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskPlayableCommand                   = CSetTaskPropertyCommandT<99, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskFailureErrorCodeCommand           = CSetTaskPropertyCommandT<100, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskOpenOnCompleteCommand             = CSetTaskPropertyCommandT<102, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetTaskSpecialTypeCommand                = CSetTaskPropertyCommandT<103, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetTaskProxyCommand                      = CSetTaskPropertyCommandT<104, kSetTaskOrdinary, kDroppedAtStop, Bytes /*proxy record*/>;
using CSetTaskVipResourceEnableNecessaryCommand = CSetTaskPropertyCommandT<106, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskForbiddenCommand                  = CSetTaskPropertyCommandT<107, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskOptionalChannelDataSizeCommand    = CSetTaskPropertyCommandT<108, kSetTaskOrdinary, kDroppedAtStop, Bytes /*flow statistics*/>;
using CSetTaskUserDataCommand                   = CSetTaskPropertyCommandT<110, kSetTaskOrdinary, kDroppedAtStop, NulTerminatedBlob>;
using CSetTaskCreationRequestTypeCommand        = CSetTaskPropertyCommandT<111, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetTaskConsumedVipSizeCommand            = CSetTaskPropertyCommandT<112, kSetTaskOrdinary, kKeptAtStop, int64_t>;
using CSetTaskTagValueCommand                   = CSetTaskPropertyCommandT<113, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskAdditionFlagCommand               = CSetTaskPropertyCommandT<114, kSetTaskOrdinary, kDroppedAtStop, int32_t>;
using CSetTaskProductInfoCommand                = CSetTaskPropertyCommandT<115, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetTaskOriginCommand                     = CSetTaskPropertyCommandT<116, kSetTaskOrdinary, kKeptAtStop, Text>;

// BitTorrent tasks and their files.
using CSetBtTaskTrackerUrlCommand                  = CSetTaskPropertyCommandT<119, kSetTaskOrdinary, kKeptAtStop, LineList>;
using CSetBtTaskDisplayNameCommand                 = CSetTaskPropertyCommandT<120, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetBtTaskDownloadFileOrderDataCommand       = CSetTaskPropertyCommandT<131, kSetTaskOrdinary, kDroppedAtStop, U32ListBlob>;
using CSetBtTaskFileSizeCommand                    = CSetBtTaskFilePropertyCommandT<121, kSetTaskOrdinary, kKeptAtStop, int64_t>;
using CSetBtTaskFileReceivedSizeCommand            = CSetBtTaskFilePropertyCommandT<124, kSetBtTaskFileReceivedSize, kKeptAtStop, int64_t>;
using CSetBtTaskFileCidCommand                     = CSetBtTaskFilePropertyCommandT<125, kSetTaskOrdinary, kKeptAtStop, Bytes>;
using CSetBtTaskFileGcidCommand                    = CSetBtTaskFilePropertyCommandT<126, kSetTaskOrdinary, kKeptAtStop, Bytes>;
using CSetBtTaskFilePathCommand                    = CSetBtTaskFilePropertyCommandT<127, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetBtTaskFileNameCommand                    = CSetBtTaskFilePropertyCommandT<128, kSetTaskOrdinary, kKeptAtStop, Text>;
using CSetBtTaskFileOptionalChannelDataSizeCommand = CSetBtTaskFilePropertyCommandT<129, kSetTaskOrdinary, kDroppedAtStop, Bytes>;

// Group tasks.
using CSetGroupTaskSubTaskOrderCommand             = CSetTaskPropertyCommandT<140, kSetTaskOrdinary, kDroppedAtStop, U64ListBlob>;
using CSetGroupTaskDownloadInOrderCommand          = CSetTaskPropertyCommandT<141, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetGroupTaskDownloadingSubTaskCountCommand  = CSetTaskPropertyCommandT<142, kSetTaskOrdinary, kKeptAtStop, int32_t>;
using CSetGroupTaskSmartMoveTimeoutCommand         = CSetTaskPropertyCommandT<143, kSetTaskOrdinary, kKeptAtStop, int32_t>;
// clang-format on

}  // namespace QzTessary
