-- A P2sp task driven through its basic, main, typed and status-detail
-- objects: flags and texts, a download of a local file to its end, a
-- re-download, and the refusals of wrong receivers and arguments.
local folder = assert(arg[1], "usage: task_classes.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_INVALIDARG = 0, 1, -2147024809
local KRN_E_HASH_NOT_READY = 0x84000012 - 2^32
local KRN_E_TASK_COMPLETED = 0x84000034 - 2^32
local TS_SUCCEEDED = 8

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(0, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK)
local _, manager = T:GetTaskMgr()

local content = string.rep("0123456789abcdef", 4096)
local source = folder .. "/source.bin"
local file = assert(io.open(source, "wb"))
file:write(content)
file:close()
local url = "file://" .. source

local hr, task = manager:CreateP2spTask(url, "", folder .. "/out", "copy.bin", "")
assert(hr == S_OK and task, "CreateP2spTask " .. tostring(hr))
assert(task:IsCommited() == S_FALSE)
-- The additional flag (set before the commit, so no write is pending): an absent or nil value sets it, false clears it; only bits 0 and 1 exist.
assert(task:SetAdditionalFlag(1) >= 0 and task:IsAdditionalFlagOn(1) == S_OK)
assert(task:SetAdditionalFlag(1, false) >= 0 and task:IsAdditionalFlagOn(1) == S_FALSE)
assert(task:SetAdditionalFlag(1, nil) >= 0 and task:IsAdditionalFlagOn(1) == S_OK)
assert(task:SetAdditionalFlag(2) == E_INVALIDARG)

assert(task:Commit() == S_OK and task:IsCommited() == S_OK)
local _, basic = task:GetBasic()

-- The main object's texts: an empty one gives the code alone.
assert(select("#", task:GetDescription()) == 1, "an empty description pushes a value")
assert(task:SetDescription("a copy") == S_OK and select(2, task:GetDescription()) == "a copy")
assert(select(2, task:GetSavePath()):find("/out", 1, true))
assert(task:GetCreationTime() == S_OK and select(2, task:GetCreationTime()) > 1e9)

-- The typed object answers the task methods through its parent class, and
-- a plain object refuses the typed ones.
local plain = task:GetBasedObject()
assert(plain and select(2, plain:GetName()) == "copy.bin" and plain.GetCid == nil)
assert(not pcall(task.GetCid, plain), "a plain task answered a P2sp method")
local p2sp = plain:GetDerivedObject()
assert(p2sp and p2sp.GetCid and select(2, p2sp:GetName()) == "copy.bin")
local hrUrl, gotUrl, codePage = p2sp:GetUrl()
assert(hrUrl == S_OK and gotUrl == url and codePage ~= nil, "GetUrl " .. tostring(gotUrl))
assert(select("#", p2sp:GetReferenceUrl()) == 1, "an empty reference URL pushes values")
local hrCid, cid = p2sp:GetCid()
assert(hrCid == KRN_E_HASH_NOT_READY and cid == "", "GetCid before the download " .. tostring(hrCid))

-- The basic record's flags and tags.
assert(basic:SetUserRead(true) == S_OK and basic:IsUserRead() == S_OK)
assert(basic:SetUserRead(false) == S_OK and basic:IsUserRead() == S_FALSE)
assert(basic:SetTagValue(5) == S_OK and select(2, basic:GetTagValue()) == 5)
assert(basic:SetTagValue(4, false) == S_OK and select(2, basic:GetTagValue()) == 1)
assert(basic:SetStopTaskReason(true) == S_OK and basic:SetStopTaskReason(3) == S_OK)
assert(basic:SetStopTaskReason(6) == E_INVALIDARG, "an unknown stop reason was sent")
assert(basic:SetFreeFromSchedule(true) == S_OK and basic:IsFreeFromSchedule() == S_OK)
assert(basic:SetFreeFromSchedule(false) == S_OK and basic:IsFreeFromSchedule() == S_FALSE)
assert(basic:IsInRecycle() == S_FALSE and basic:IsDestroyed() == S_FALSE)
assert(select("#", basic:GetGroupTask()) == 1, "a task of no group has a group")

-- A handler value that is no function or table: nothing is called.
assert(select("#", basic:StartAsync(1, function() end, 7)) == 0)
assert(select(2, basic:GetStatus()) == 1, "a refused start changed the status")

local function downloaded()
  return lunaris.wait(function() return select(2, basic:GetStatus()) == TS_SUCCEEDED end, 30000)
end
local started
-- S_FALSE: the start goes on in the engine.
assert(basic:StartAsync(true, function(source, result, cookie) started = { source, result, cookie } end, 7) >= 0)
assert(downloaded(), "the download did not succeed: " .. tostring(select(2, basic:GetStatus())))
-- The start's answer comes from its wait, which may end after a short download did:
-- it then finds the task complete.
assert(lunaris.wait(function() return started ~= nil end, 30000), "the start never answered")
assert(started[2] == S_OK or started[2] == KRN_E_TASK_COMPLETED, "the start answered " .. started[2])
assert(started[3] == 7 and select(2, started[1]:GetId()) == select(2, basic:GetId()))

local _, detail = task:GetStatusDetail()
assert(select(2, detail:GetTotalReceiveSize()) == #content and select(2, detail:GetResourceSize()) == #content)
assert(select("#", detail:GetDCDNQueryResult()) == 1)
local p2spDetail = detail:GetDerivedObject()
assert(p2spDetail and select(2, p2spDetail:GetReceiveSize()) == select(2, detail:GetReceiveSize()))
assert(select("#", p2spDetail:GetOriginFileName()) == 2)
assert(not pcall(p2spDetail.IsCidReceived, detail), "a plain status detail answered a P2sp method")
local copied = assert(io.open(folder .. "/out/copy.bin", "rb"))
assert(copied:read("*a") == content, "the copy differs")
copied:close()

-- Re-download with the force flag, then a stop through a table handler.
local again
assert(basic:ReDownloadAsync(true, { Complete = function(_, result, cookie) again = { result, cookie } end }, 9) >= 0)
assert(lunaris.wait(function() return again ~= nil end, 30000) and again[2] == 9, "re-download reported " .. tostring(again and again[1]))
assert(downloaded(), "the re-download did not succeed")
local stopped
assert(basic:StopAsync({ function(_, result, cookie) stopped = { result, cookie } end }, 3) >= 0)
assert(lunaris.wait(function() return stopped ~= nil end, 30000) and stopped[2] == 3)

-- Wrong receivers and arguments are Lua errors, raised before any call.
local calls = {
  { "a task as a basic task", basic.GetId, task },
  { "a basic task as a task", task.GetName, basic },
  { "a status detail as a task", task.Commit, detail },
  { "a cookie missing", basic.StartAsync, basic, function() end },
  { "a cookie after a table", basic.StopAsync, basic, {}, "three" },
  { "a tag of no number", basic.SetTagValue, basic, "x" },
  { "a stop reason of a table", basic.SetStopTaskReason, basic, {} },
  { "a rename without a name", task.Rename, task },
  { "a flag index out of range", task.SetAdditionalFlag, task, 2^32 },
  { "a DCDN query without text", task.QueryDCDN2WithProductType, task, 1 },
}
for _, call in ipairs(calls) do assert(not pcall(call[2], call[3], call[4], call[5]), call[1] .. " was accepted") end
assert(select("#", task:IsCommited()) == 1, "the task object is still usable")

assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
