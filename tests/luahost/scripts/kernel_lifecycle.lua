-- The kernel initialised from a script, without the engine, and stopped.
local folder = assert(arg[1], "usage: kernel_lifecycle.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE = 0, 1

assert(T:InitializeInitially(folder) == S_OK)
assert(T:InitializeAsync(2) == S_OK)
assert(lunaris.wait(function() return T:GetInitializationInfo() == S_OK end, 30000), "never initialised")
local hr, flags = T:GetInitializationInfo()
assert(hr == S_OK and flags == 2, "flags " .. tostring(flags))
local hr2, path = T:GetStoragePath()
assert(hr2 == S_OK and type(path) == "string" and #path > 0)

assert(T:SetConnectionLimit(37) == S_OK)
local hr3, limit = T:GetConnectionLimit()
assert(hr3 == S_OK and limit == 37)

assert(T:Uninitialize() == S_OK)
assert(T:GetInitializationInfo() == S_FALSE)
lunaris.quit(0)
