#pragma once
// The class ids of the command framework's levels. A command is routed to
// the processor whose id it is a kind of: the storage level's id is also the
// storage processor's, the free level's the free processor's.

#include "platform/com/Guid.h"

namespace QzGlobal {

using tessary::platform::MakeGuid;

inline constexpr GUID SERIAL_COMMAND_GUID = MakeGuid("{DB65E563-FEFE-4A15-A15A-BEB3D250DD78}");
inline constexpr GUID STORAGE_SERIAL_COMMAND_GUID = MakeGuid("{02900569-90A5-41E9-95DF-8A8EBF2C33C9}");
inline constexpr GUID SIMPLE_STORAGE_STATEMENT_SERIAL_COMMAND_GUID =
    MakeGuid("{F9FD2EDE-33A6-4413-8E09-81F262184299}");
inline constexpr GUID FREE_COMMAND_GUID = MakeGuid("{CCC03314-B372-4518-A9FC-D1E3C21CA4C2}");
inline constexpr GUID TIMEOUT_FREE_COMMAND_GUID = MakeGuid("{148C1400-53D7-4D0B-B854-C12DFD15BED2}");
inline constexpr GUID SIMPLE_TIMER_FREE_COMMAND_GUID = MakeGuid("{337A74B7-D855-4D89-AA2C-4AB62A03E98D}");
inline constexpr GUID THREAD_FREE_COMMAND_GUID = MakeGuid("{0933E88C-22FF-4761-82E2-AF6E5767FA8B}");
inline constexpr GUID SINGLE_THREAD_FREE_COMMAND_GUID = MakeGuid("{61F28F0A-52E1-4A70-8210-AC6EFE8817AE}");
inline constexpr GUID SIMPLE_SINGLE_THREAD_FREE_COMMAND_GUID =
    MakeGuid("{5C7D3B6C-C583-4D94-AFCF-4989E2F37263}");

}  // namespace QzGlobal
