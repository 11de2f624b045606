-- lunaris examples/download.lua FOLDER URL
--
-- Initialises the kernel in FOLDER (its "TaskDb.dat" lives there), downloads
-- URL into FOLDER with a progress line, then prints the tasks the kernel
-- keeps. A file:// URL is copied by the stand-in engine.
local folder, url = arg[1], arg[2]
if not folder or not url then
  io.stderr:write("usage: lunaris examples/download.lua FOLDER URL\n")
  os.exit(64)
end

local T = _G["Ombrel.Tessary.Tessary"]
local S_OK = 0
local TS_SUCCEEDED, TS_FAILED = 8, 9
local STATUS = { [0] = "unknown", "standing by", "pre-downloading", "waiting to start", "starting", "started",
                 "stopping", "stopped", "succeeded", "failed", "seeding" }

-- Failures are negative; S_FALSE (1) is a success too (a start that is under way).
local function check(hr, what)
  if hr < 0 then error(string.format("%s failed: 0x%08X", what, hr % 2^32), 2) end
end

check(T:InitializeInitially(folder), "InitializeInitially")
local initialized
check(T:InitializeAsync(0, function(_, hr) initialized = hr end, 0), "InitializeAsync")
assert(lunaris.wait(function() return initialized ~= nil end, 30000), "the kernel did not initialise")
check(initialized, "initialisation")

local hr, tasks = T:GetTaskMgr()
check(hr, "GetTaskMgr")
-- The tasks stored by earlier runs, so that the list at the end shows them too.
local loaded
check(tasks:LoadInitiallyAsync(function(_, result) loaded = result end, 0), "LoadInitiallyAsync")
assert(lunaris.wait(function() return loaded ~= nil end, 30000), "the stored tasks were not loaded")
check(loaded, "loading the stored tasks")

local name = url:match("([^/]+)$") or "download"
local hr2, task = tasks:CreateP2spTask(url, "", folder, name, "")
check(hr2, "CreateP2spTask")
check(task:Commit(), "Commit")
local _, basic = task:GetBasic()
local _, detail = task:GetStatusDetail()

local status
tasks:AttachTaskBasicEvent("StatusChanged", function(source)
  if select(2, source:GetId()) == select(2, basic:GetId()) then status = select(2, source:GetStatus()) end
end)
check(basic:StartAsync(function(_, result) check(result, "start") end, 0), "StartAsync")

local shown
local function progress()
  local received = select(2, detail:GetTotalReceiveSize()) or 0
  local size = select(2, detail:GetResourceSize()) or 0
  local speed = select(2, detail:GetDownloadSpeed()) or 0
  local percent = size > 0 and received * 100 / size or 0
  local line = string.format("%s: %d of %d bytes (%.0f%%), %d B/s, %s", name, received, size, percent, speed,
                             STATUS[status or select(2, basic:GetStatus())] or "?")
  if line ~= shown then
    io.write("\r", line, "   ")
    io.flush()
    shown = line
  end
end
local done = lunaris.wait(function()
  progress()
  return status == TS_SUCCEEDED or status == TS_FAILED
end, 600000)
progress()
io.write("\n")

-- Every task the kernel keeps, each loaded to its main level for its name.
local all = {}
local _, enumerator = tasks:EnumTask(0)
repeat
  local hrNext, batch = enumerator:Next(16)
  for _, item in ipairs(batch or {}) do all[#all + 1] = item end
until hrNext ~= S_OK
local mains
check(tasks:LoadTaskAsync(all, false, function(_, result) mains = result end, 0), "LoadTaskAsync")
lunaris.wait(function() return mains ~= nil end, 30000)

print("stored tasks:")
for _, item in ipairs(all) do
  local _, id = item:GetId()
  local _, itemStatus = item:GetStatus()
  local _, main = item:GetTask()
  local itemName = main and select(2, main:GetName()) or "?"
  local path = main and select(2, main:GetSavePath()) or "?"
  print(string.format("  %.0f  %-16s %s in %s", id, STATUS[itemStatus] or itemStatus, itemName, path))
end

check(T:Uninitialize(), "Uninitialize")
lunaris.quit(done and status == TS_SUCCEEDED and 0 or 1)
