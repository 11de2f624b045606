#pragma once

// The P2sp task's full-object half, as the P2sp task type hands it to its
// tasks: CP2spTaskExtra made for each task, the content-id calculation of a
// finished download, the cookie for the engine task, the verified bits, and
// the full object's columns in the rows it stores (the cookie and request
// header protected) and reads back (a value still stored in the clear is
// written back protected).
//
// Threads: installed before the first task is made; the hooks run on the
// owning thread.

namespace QzTessary {

struct P2spTaskHooks;

void InstallP2spFullObjectHooks(P2spTaskHooks& hooks);

}  // namespace QzTessary
