-- The VIP task map through its Lua face: one manager per module name, each
-- script object with listeners of its own, decimal ids, listings that grow
-- their buffer, and user data byte for byte.
local folder = assert(arg[1], "usage: vip_task_map.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local Creator = _G["Ombrel.VipAccelerateTaskMapMgr.VipTaskMgr.Creator"]
local S_OK, E_FAIL = 0, -2147467259

assert(T:InitializeInitially(folder) == S_OK)
local done
assert(T:InitializeAsync(2, function(_, hr) done = hr end, 0) == S_OK)
assert(lunaris.wait(function() return done ~= nil end, 30000) and done == S_OK)

local hr1, one = Creator:GetVipAccelerateTaskMapMgr("lua_test")
local hr2, two = Creator:GetVipAccelerateTaskMapMgr("lua_test")
assert(hr1 == S_OK and hr2 == S_OK and one and two)
-- A module name that cannot name a table is refused, and asking again tries again.
local bad = Creator:GetVipAccelerateTaskMapMgr("no such; name")
assert(bad < 0 and Creator:GetVipAccelerateTaskMapMgr("no such; name") == bad)

assert(one:SetCurrentUserId("12abc") == S_OK)
assert(select(2, two:GetCurrentUserId()) == "12", "both objects wrap one manager")
assert(select("#", one:SetCurrentUserId(nil)) == 0, "a missing id text gives no values")

-- Only the object whose listener is attached hears the load.
local heardOne, heardTwo = 0, 0
local hr3, cookie = one:AttachEvent("AccelerateTaskMapLoaded", function(manager)
  heardOne = heardOne + 1
  assert(select(2, manager:GetCurrentUserId()) == "12", "the event's object wraps the same manager")
end)
assert(hr3 == S_OK and cookie)
local E_PENDING = -2147483638
assert(one:LoadAccelerateTaskMapAsync() == E_PENDING, "the load goes on in the background")
assert(lunaris.wait(function() return heardOne == 1 end, 30000), "the load was not heard")
assert(heardTwo == 0)

-- An empty map lists nothing.
local hr4, none = one:GetAllAccelerateLocalTaskId()
assert(hr4 == E_FAIL and next(none) == nil, "empty listing " .. tostring(hr4))

local data = "a\0b\255"
assert(one:CreateAccelerateTaskMap("-5", 100, 1, data) == S_OK)
assert(one:CreateAccelerateTaskMap("9223372036854775807", 100, 2) == S_OK)
assert(one:CreateAccelerateTaskMap("7", 200, 1) == S_OK)

local hr5, servers = one:GetAllAccelerateServerTaskId()
assert(hr5 == S_OK and #servers == 3, "servers " .. tostring(hr5) .. " " .. #servers)
local seen = {}
for _, id in ipairs(servers) do seen[id] = true end
assert(seen["-5"] and seen["9223372036854775807"] and seen["7"], "ids round-trip as decimal text")

local hr6, records = one:GetAccelerateTaskMapByLocalTaskInfo(100, -2)
assert(hr6 == S_OK and #records == 2, "every record of local task 100: " .. tostring(hr6) .. " " .. #records)
local hr7, byServer = two:GetAccelerateTaskMapByServerTaskId("-5")
assert(hr7 == S_OK and #byServer == 1)
local record = byServer[1]
local hr8, bytes = record:GetUserData()
assert(hr8 == S_OK and bytes == data, "user data byte for byte")
local _, localId, second = record:GetLocalTaskInfo()
assert(localId == 100 and second == 1)
assert(one:SetAccelerateTaskMapServerTaskId(record, "8") == S_OK)
assert(select(2, record:GetServerTaskId()) == "8")
assert(one:SetAccelerateTaskMapUserData(record) == S_OK)
assert(select(2, record:GetUserData()) == "", "a record without data gives an empty string")
assert(not pcall(one.SetAccelerateTaskMapUserData, one, one), "a manager taken for a record")

assert(one:DetachEvent(cookie) == S_OK)
one, two, record, records, byServer = nil, nil, nil, nil, nil
collectgarbage("collect")
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
