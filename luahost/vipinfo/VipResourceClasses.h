#pragma once

// The descriptions of VIP resources a task's file operator accepts: a VIP
// server and a VIP peer, each as a read class and a setting class over the
// same description.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* VipServerInfoMethods();
const QZLRT_METHOD* VipServerInfoSettingMethods();
const QZLRT_METHOD* VipPeerInfoMethods();
const QZLRT_METHOD* VipPeerInfoSettingMethods();

}  // namespace tessary::luahost
