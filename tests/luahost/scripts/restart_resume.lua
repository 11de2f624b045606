-- Downloads across a restart, as a user lives them: a P2sp task from a
-- loopback web server and a Bt task from the test seeder on loopback, each
-- created, run part way and stopped; the kernel quits. A second lunaris
-- (this script with "resume" and the task ids) starts the kernel again in
-- the same folder, starts the restored tasks and sees them end (the P2sp
-- task succeeded, the Bt task seeding); back here, both downloads are their
-- sources byte for byte, and the P2sp task asked only for the rest.
local folder = assert(arg[1], "usage: restart_resume.lua FOLDER [resume P2SP_ID BT_ID]")
local here = assert(arg[0]:match("^(.*)/[^/]*$"), "the script's folder")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, KRN_E_TASK_COMPLETED = 0, -2080374732
local TS_STOPPED, TS_SUCCEEDED, TS_SEEDING = 7, 8, 10

local files = dofile(here .. "/support/files.lua")
local write, read = files.write, files.read
-- Bytes that differ from place to place, so a misplaced part shows.
local function pattern(size, seed)
  local parts = {}
  for i = 1, size / 16 do parts[i] = string.format("%07d:%08x", i, (i * seed) % 2 ^ 32) end
  return table.concat(parts)
end
local function wait(done, what)
  assert(lunaris.wait(done, 60000), what)
end

local kernel = dofile(here .. "/support/kernel.lua")
local manager
local function startKernel()
  manager = kernel.start(T, folder .. "/kernel")
end
local function stopKernel()
  manager = nil
  lunaris.gc()
  assert(T:Uninitialize() == S_OK)
end

-- Starts `basic` and waits for its one answer; after a restart the rest may
-- be in before the start's wait looks.
local function start(basic, mayFinish)
  local answers = {}
  assert(basic:StartAsync(function(_, result) answers[#answers + 1] = result end, 1) >= 0)
  wait(function() return #answers > 0 end, "the start never answered")
  assert(answers[1] == S_OK or (mayFinish and answers[1] == KRN_E_TASK_COMPLETED), "start " .. answers[1])
end
-- Runs `task` until it has `part` bytes, then stops it.
local function runPart(task, part)
  local _, basic = task:GetBasic()
  start(basic)
  local _, detail = task:GetStatusDetail()
  wait(function() return select(2, detail:GetTotalReceiveSize()) >= part end, "the first part never came")
  local stopped
  assert(basic:StopAsync(function(_, result) stopped = result end, 2) >= 0)
  wait(function() return stopped ~= nil end, "the stop never answered")
  assert(stopped == S_OK and select(2, basic:GetStatus()) == TS_STOPPED)
  return select(2, basic:GetId()), select(2, detail:GetTotalReceiveSize())
end
-- The restored task `id` starts and ends in `status`.
local function finish(id, status)
  local hr, basic = manager:GetTaskFromId(id)
  assert(hr == S_OK and basic, "the task was not restored")
  assert(select(2, basic:GetStatus()) == TS_STOPPED, "restored as " .. select(2, basic:GetStatus()))
  start(basic, true)
  wait(function() return select(2, basic:GetStatus()) == status end,
       "the restored task ends in status " .. select(2, basic:GetStatus()))
end

if arg[2] == "resume" then
  startKernel()
  finish(assert(tonumber(arg[3])), TS_SUCCEEDED)
  finish(assert(tonumber(arg[4])), TS_SEEDING)
  stopKernel()
  lunaris.quit(0)
  return
end

assert(os.execute("mkdir -p '" .. folder .. "/kernel' '" .. folder .. "/downloads' '" .. folder .. "/source/pair'") == 0)
startKernel()

-- P2sp: a web server that sends slowly enough to stop part way, and tells
-- which ranges it was asked for.
local SIZE = 4 * 1024 * 1024
local body = pattern(SIZE, 2654435761)
write(folder .. "/source/file.bin", body)
local portFile, requests = folder .. "/port", folder .. "/requests"
local server = assert(io.popen("/usr/bin/python3 '" .. here .. "/support/range_server.py' '" .. folder ..
                               "/source/file.bin' '" .. portFile .. "' '" .. requests .. "'", "w"))
wait(function() return read(portFile) ~= nil end, "the web server never listened")
local url = "http://127.0.0.1:" .. read(portFile) .. "/file.bin"
local hr, p2sp = manager:CreateP2spTask(url, "", folder .. "/downloads", "file.bin", "")
assert(hr == S_OK and p2sp:Commit() == S_OK, "CreateP2spTask " .. tostring(hr))
local p2spId, stoppedAt = runPart(p2sp, SIZE / 4)
assert(stoppedAt < SIZE, "stopped before the end")

-- Bt: the seeder sends 1 MiB a second, so the task can be stopped part way.
local btBody = pattern(3 * 1024 * 1024, 40503)
write(folder .. "/source/pair/one.bin", btBody)
local torrentPath = folder .. "/pair.torrent"
local seeder = assert(io.popen("'" .. assert(os.getenv("TESSARY_TEST_SEEDER"), "no TESSARY_TEST_SEEDER") .. "' '" ..
                               torrentPath .. "' '" .. folder .. "/source/pair' 1048576", "w"))
wait(function() return read(torrentPath) ~= nil end, "the seeder wrote no torrent")
local _, helper = T:GetBtDownloadHelper()
local _, parser = helper:CreateSeedFileParser(torrentPath)
local parsed
assert(parser:ParseAsync(function(_, result) parsed = result end, 0) == S_OK)
wait(function() return parsed ~= nil end, "the torrent was not parsed")
assert(parsed == S_OK)
local _, seed = parser:GetResult()
local bhr, bt = manager:CreateBtTask(torrentPath, seed, folder .. "/downloads", "pair", 0, {})
assert(bhr == S_OK and bt:Commit() == S_OK, "CreateBtTask " .. tostring(bhr))
local btId, btStoppedAt = runPart(bt, #btBody / 4)
assert(btStoppedAt < #btBody, "stopped before the end")

-- Quit, and run the restored tasks in a program of their own.
p2sp, bt, helper, parser, seed = nil
stopKernel()
local asked = #(read(requests) or "")
-- lunaris itself is the first of the arguments before the script.
local first = -1
while arg[first - 1] do first = first - 1 end
local resumed = os.execute(string.format("'%s' --timeout 100 '%s' '%s' resume %.0f %.0f", arg[first], arg[0], folder,
                                         p2spId, btId))
assert(resumed == 0, "the restarted kernel did not finish the tasks")

assert(read(folder .. "/downloads/file.bin") == body, "the P2sp download differs from its source")
for range in (read(requests):sub(asked + 1)):gmatch("[^\n]+") do
  local from = tonumber(range:match("^bytes=(%d+)-"))
  assert(from and from > 0, "after the restart the task asked for " .. range)
end
assert(read(folder .. "/downloads/pair/one.bin") == btBody, "the Bt download differs from the seed's")
assert(server:close(), "the web server failed")
assert(seeder:close(), "the seeder failed")
lunaris.quit(0)
