-- The task manager from a script for every task type: a Bt task made from a
-- torrent of files the script writes, with a selection of its files, started
-- and followed to seeding through the stand-in engine from a seed on
-- loopback; a group filled with a task; Emule and magnet tasks; finds by info hash and by id; a batch
-- destroy with its answers; and the refusals of wrong receivers, integers
-- out of range and keys that are no hash.
local folder = assert(arg[1], "usage: task_manager_types.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_INVALIDARG = 0, 1, -2147024809
local TS_START_WAITING, TS_START_PENDING, TS_STARTED, TS_STOPPED, TS_SUCCEEDED, TS_FAILED, TS_SEEDING =
  3, 4, 5, 7, 8, 9, 10
local BT_FILE_COMPLETE = 3

local here = assert(arg[0]:match("^(.*)/[^/]*$"), "the script's folder")
-- With the stand-in engine: a task started without one only waits until its start times out.
local manager = dofile(here .. "/support/kernel.lua").start(T, folder)
local files = dofile(here .. "/support/files.lua")

-- Every task the manager creates reaches a TaskCreated listener, whatever its type.
local created = 0
local _, createdCookie = manager:AttachTaskMgrEvent("taskcreated", function() created = created + 1 end)
assert(createdCookie and createdCookie ~= 0)

-- A torrent of two files, seeded on loopback by the test seeder, which is
-- the torrent's tracker too and writes the torrent once it seeds; the
-- script selects the second, large enough to take the engine several ticks.
-- The seeder ends when the script lets go of its input.
local SECOND_SIZE = 16 * 1024 * 1024
local source = folder .. "/source/pair"
assert(os.execute("mkdir -p '" .. source .. "'") == 0)
local write = files.write
write(source .. "/one.bin", string.rep("1", 3000))
local secondBytes = string.rep("0123456789abcdef", SECOND_SIZE / 16)
write(source .. "/two.bin", secondBytes)
local torrentPath = folder .. "/pair.torrent"
local seeder = assert(io.popen("'" .. assert(os.getenv("TESSARY_TEST_SEEDER"), "no TESSARY_TEST_SEEDER") .. "' '" ..
                               torrentPath .. "' '" .. source .. "'", "w"))
assert(lunaris.wait(function() return files.read(torrentPath) ~= nil end, 30000), "the seeder wrote no torrent")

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

-- Started in the engine and followed to seeding through the status listener:
-- it runs, never waits or stops on the way, and only the selected file is
-- fetched, into the task's folder (the save path and the task's name).
local statuses = {}
local _, statusCookie = manager:AttachTaskBasicEvent("StatusChanged", function(task)
  if select(2, task:GetId()) == btId then statuses[#statuses + 1] = select(2, task:GetStatus()) end
end)
local started
assert(btBasic:StartAsync(true, function(_, result, cookie) started = { result, cookie } end, 3) >= 0)
assert(lunaris.wait(function() return statuses[#statuses] == TS_SEEDING end, 60000),
       "never seeded: " .. table.concat(statuses, ","))
assert(started and started[1] == S_OK and started[2] == 3, "the start's completion")
local passed = {}
for _, status in ipairs(statuses) do passed[status] = true end
assert(statuses[1] == TS_START_PENDING and passed[TS_STARTED], "statuses " .. table.concat(statuses, ","))
assert(not (passed[TS_START_WAITING] or passed[TS_STOPPED] or passed[TS_FAILED]), table.concat(statuses, ","))
assert(manager:DetachTaskBasicEvent(statusCookie) == S_OK)
local _, detail = bt:GetStatusDetail()
assert(select(2, detail:GetResourceSize()) == SECOND_SIZE, "the size of the selection")
assert(select(2, detail:GetTotalReceiveSize()) == SECOND_SIZE, "received " .. select(2, detail:GetTotalReceiveSize()))
local _, extra = bt:GetExtra()
local btExtra = extra:GetDerivedObject()
local _, firstFile = btExtra:GetFile(0)
local _, secondFile = btExtra:GetFile(1)
assert(select(2, secondFile:GetStatus()) == BT_FILE_COMPLETE, "the selected file's status")
assert(firstFile:IsDownloadFile() == S_FALSE and select(2, firstFile:GetStatus()) ~= BT_FILE_COMPLETE)
local secondPath = folder .. "/bt/pair/two.bin"
local written = assert(io.open(secondPath, "rb"), "the selected file is not where the task says")
assert(written:read("*a") == secondBytes, "the selected file differs from the seed's")
written:close()
assert(not io.open(folder .. "/bt/pair/one.bin", "rb"), "a file left out was written")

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
local _, emuleDetail = emule:GetStatusDetail()
local emuleFigures = assert(emuleDetail:GetDerivedObject(), "an Emule task's status detail derives")
assert(emuleFigures:GetTotalPeerCount() == S_OK and not pcall(emuleFigures.IsCidReceived, emuleDetail))
emuleDetail, emuleFigures = nil, nil
local magnetLink = "magnet:?xt=urn:btih:" .. string.rep("CD", 20)
local mhr, magnet = manager:CreateMagnetTask(magnetLink, folder .. "/m")
assert(mhr == S_OK and magnet, "CreateMagnetTask " .. tostring(mhr))
local uhr, link = magnet:GetMagnetUrl()
assert(uhr == S_OK and link == magnetLink, "GetMagnetUrl " .. tostring(uhr) .. " " .. tostring(link))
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
for _, operation in ipairs({ -1, 4, 2 ^ 31 }) do
  assert(not pcall(manager.DestroyTaskAsync, manager, btBasic, operation), "file operation " .. operation)
end
assert(not pcall(manager.DestroyTaskAsync, manager, { btBasic, bt }, 0), "a main object for a basic one")

-- A stop ends the seeding, and the task stays succeeded.
local stopped
assert(btBasic:StopAsync(function(_, result) stopped = result end, 4) >= 0)
assert(lunaris.wait(function() return stopped ~= nil end, 30000) and stopped == S_OK, "never stopped")
assert(select(2, btBasic:GetStatus()) == TS_SUCCEEDED, "status after the stop")
assert(seeder:close(), "the seeder failed")

-- Destroy with the files: the batch reports each task, completes, and the file is gone.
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
assert(not io.open(secondPath, "rb"), "the destroy kept the file it was told to delete")

helper, parser, seed, bt, btBasic, byId, group, member, memberBasic, emule, magnet, found = nil
detail, extra, btExtra, firstFile, secondFile = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
