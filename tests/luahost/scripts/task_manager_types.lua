-- The task manager from a script for every task type: a Bt task made from a
-- torrent the script writes, with a selection of its files, started and
-- followed to seeding through the stand-in engine; a group filled with a
-- task; Emule and magnet tasks; finds by info hash and by id; a batch
-- destroy with its answers; and the refusals of wrong receivers, integers
-- out of range and keys that are no hash.
local folder = assert(arg[1], "usage: task_manager_types.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, E_INVALIDARG = 0, -2147024809
local TS_START_PENDING, TS_STOPPED = 4, 7

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(2, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")
local _, manager = T:GetTaskMgr()
local loaded
assert(manager:LoadInitiallyAsync({ Complete = function(_, hr) loaded = hr end }, 1) == S_OK)
assert(lunaris.wait(function() return loaded ~= nil end, 30000) and loaded == S_OK, "initial load")

-- Every task the manager creates reaches a TaskCreated listener, whatever its type.
local created = 0
local _, createdCookie = manager:AttachTaskMgrEvent("taskcreated", function() created = created + 1 end)
assert(createdCookie and createdCookie ~= 0)

-- A torrent of two files; the script selects the second.
local function str(s) return #s .. ":" .. s end
local function entry(name, length) return "d6:lengthi" .. length .. "e4:pathl" .. str(name) .. "ee" end
local info = "d5:filesl" .. entry("one.bin", 3000) .. entry("two.bin", 5000) .. "e4:name" .. str("pair") ..
             "12:piece lengthi16384e6:pieces20:" .. string.rep("p", 20) .. "e"
local torrentPath = folder .. "/pair.torrent"
local out = assert(io.open(torrentPath, "wb"))
out:write("d8:announce" .. str("http://tracker.invalid/announce") .. "4:info" .. info .. "e")
out:close()

local _, helper = T:GetBtDownloadHelper()
local _, parser = helper:CreateSeedFileParser(torrentPath)
local parsed
assert(parser:ParseAsync(function(_, hr) parsed = hr end, 2) == S_OK)
assert(lunaris.wait(function() return parsed ~= nil end, 30000) and parsed == S_OK, "parse")
local _, seed = parser:GetResult()

-- An empty selection is refused by the manager; one position and one tracker stand for themselves.
assert(manager:CreateBtTask(torrentPath, seed, folder .. "/bt", "pair", {}, {}) == E_INVALIDARG)
local hr, bt = manager:CreateBtTask(torrentPath, seed, folder .. "/bt", "pair", 1, "http://tracker.invalid/b")
assert(hr == S_OK and bt, "CreateBtTask " .. tostring(hr))
local _, selected = bt:GetDownloadFile()
assert(#selected == 1 and selected[1] == 1, "the selection reached the task")
assert(bt:Commit() == S_OK)
local _, btBasic = bt:GetBasic()
local btId = select(2, btBasic:GetId())
local _, infoHash = bt:GetInfoId()
assert(#infoHash == 40, "info hash " .. tostring(infoHash))

-- The start reaches the engine: the task leaves the standing-by state through the status listener.
local statuses = {}
local _, statusCookie = manager:AttachTaskBasicEvent("StatusChanged", function(task)
  statuses[#statuses + 1] = select(2, task:GetStatus())
end)
assert(btBasic:StartAsync(true, function() end, 3) >= 0)
assert(lunaris.wait(function() return #statuses > 0 and statuses[#statuses] ~= TS_START_PENDING end, 60000),
       "the start never settled")
assert(statuses[1] == TS_START_PENDING, "first status " .. tostring(statuses[1]))
assert(manager:DetachTaskBasicEvent(statusCookie) == S_OK)

-- Found by its info hash, in either case of the digits, and by its id.
local found, findDone = {}, nil
assert(manager:FindTaskAsync(1, { infoHash:lower() }, 0, {
  ItemFound = function(_, cookie, task, key, position)
    assert(cookie == 6 and position == 0)
    found[#found + 1] = { task, key }
  end,
  Complete = function(_, result, cookie) findDone = { result, cookie } end,
}, 6) == S_OK)
assert(lunaris.wait(function() return findDone ~= nil end, 30000) and findDone[1] == S_OK and findDone[2] == 6)
assert(#found == 1 and found[1][2] == infoHash, "found " .. #found)
assert(select(2, select(2, found[1][1]:GetBasic()):GetId()) == btId)
local idHr, byId = manager:GetTaskFromId(btId)
assert(idHr == S_OK and select(2, byId:GetId()) == btId)

-- A group holding a P2sp task.
local ghr, group = manager:CreateGroupTask("", "a group", "")
assert(ghr == S_OK and group, "CreateGroupTask " .. tostring(ghr))
assert(group:GetBasedObject():Commit() == S_OK)
local _, member = manager:CreateP2spTask("http://example.invalid/m.bin", "", folder .. "/g", "m.bin", "")
assert(member:Commit() == S_OK)
local _, memberBasic = member:GetBasic()
assert(group:InsertTask(memberBasic) == S_OK)
assert(select(2, group:GetSubTaskIndex(memberBasic)) == 0, "the member is the group's first sub-task")

-- Emule and magnet tasks.
local ehr, emule = manager:CreateEmuleTask("ed2k://|file|e.bin|4096|" .. string.rep("AB", 16) .. "|/", "",
                                           folder .. "/e", "e.bin", "")
assert(ehr == S_OK and emule, "CreateEmuleTask " .. tostring(ehr))
local mhr, magnet = manager:CreateMagnetTask("magnet:?xt=urn:btih:" .. string.rep("CD", 20), folder .. "/m")
assert(mhr == S_OK and magnet, "CreateMagnetTask " .. tostring(mhr))
assert(created == 5, "created " .. created)
assert(manager:DetachTaskMgrEvent(createdCookie) == S_OK)

-- Keys that are no hash are an error, not a search for a zero hash; no key: nothing is searched.
for _, case in ipairs({
  { "two letters", { 1, "zz", 0 } },
  { "short Bt key", { 1, string.rep("A", 38), 0 } },
  { "Emule key of Bt width", { 2, infoHash, 0 } },
  { "a number for the kind", { "x", infoHash, 0 } },
}) do
  assert(not pcall(manager.FindTaskAsync, manager, unpack(case[2])), case[1])
end
assert(select("#", manager:FindTaskAsync(1, {}, 0)) == 0)
assert(select("#", manager:DestroyTaskAsync({}, 0)) == 0)

-- Wrong receivers and integers out of range.
assert(not pcall(manager.CreateGroupTask, T, "", "g", ""), "the kernel as a task manager")
assert(not pcall(manager.CreateGroupTask, btBasic, "", "g", ""), "a task as a task manager")
assert(not pcall(manager.EnumTask, manager, 2 ^ 32), "a kind beyond 32 bits")
assert(not pcall(manager.DestroyTaskAsync, manager, btBasic, 2 ^ 31), "an operation beyond 32 bits")
assert(not pcall(manager.DestroyTaskAsync, manager, { btBasic, bt }, 0), "a main object for a basic one")

-- Destroy: the task is stopped first, then the batch reports each task and completes.
btBasic:StopAsync(function() end, 4)
assert(lunaris.wait(function() return select(2, btBasic:GetStatus()) == TS_STOPPED end, 30000), "never stopped")
local items, destroyed = {}, nil
local destroyHr = manager:DestroyTaskAsync({ btBasic }, 1, {
  ItemDestroyed = function(_, task, code, cookie)
    assert(cookie == 9)
    items[#items + 1] = { select(2, task:GetId()), code }
  end,
  Complete = function(_, result, cookie) destroyed = { result, cookie } end,
}, 9)
assert(destroyHr >= 0, "DestroyTaskAsync " .. tostring(destroyHr))
assert(lunaris.wait(function() return destroyed ~= nil end, 30000) and destroyed[2] == 9, "destroy never completed")
assert(#items == 1 and items[1][1] == btId, "destroyed " .. #items)
for _, item in ipairs(items) do assert(item[2] == 0 or item[2] == 1, "destroy code " .. tostring(item[2])) end
assert(select("#", manager:GetTaskFromId(btId)) == 1, "a destroyed task is still found by id")

helper, parser, seed, bt, btBasic, byId, group, member, memberBasic, emule, magnet, found = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
