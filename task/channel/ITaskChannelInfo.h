#pragma once

// Declared in the public folder, where a host includes it too.
#include "tessary/ITaskChannelInfo.h"
