-- A Bt task through the kernel and the stand-in engine against a seed on
-- loopback: its selection widened after it seeded and while it downloads,
-- each time it fetches what is missing and keeps what it has; and a new
-- task over a folder that holds one of its files already.
local folder = assert(arg[1], "usage: bt_selection_and_seeding.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK = 0
local TS_STOPPED, TS_FAILED, TS_SEEDING = 7, 9, 10

local here = assert(arg[0]:match("^(.*)/[^/]*$"), "the script's folder")
local manager = dofile(here .. "/support/kernel.lua").start(T, folder)
local files = dofile(here .. "/support/files.lua")
local write, read = files.write, files.read

-- Three files, each spanning pieces it shares with its neighbours.
local source = folder .. "/source/trio"
assert(os.execute("mkdir -p '" .. source .. "'") == 0)
local contents = {
  string.rep("first file ", 30000),
  string.rep("0123456789abcdef", 16 * 1024 * 1024 / 16),
  string.rep("third ", 50000),
}
local names = { "a.bin", "b.bin", "c.bin" }
for i, name in ipairs(names) do write(source .. "/" .. name, contents[i]) end
local torrentPath = folder .. "/trio.torrent"
local seeder = assert(io.popen("'" .. assert(os.getenv("TESSARY_TEST_SEEDER"), "no TESSARY_TEST_SEEDER") .. "' '" ..
                               torrentPath .. "' '" .. source .. "'", "w"))
assert(lunaris.wait(function() return read(torrentPath) ~= nil end, 30000), "the seeder wrote no torrent")

local _, helper = T:GetBtDownloadHelper()
local _, parser = helper:CreateSeedFileParser(torrentPath)
local parsed
assert(parser:ParseAsync(function(_, hr) parsed = hr end, 2) == S_OK)
assert(lunaris.wait(function() return parsed ~= nil end, 30000) and parsed == S_OK, "parse")
local _, seed = parser:GetResult()

local function start(basic)
  assert(basic:StartAsync(true, function() end, 0) >= 0)
end
local function seeds(task, what)
  local _, basic = task:GetBasic()
  local seen = {}
  local ok = lunaris.wait(function()
    local status = select(2, basic:GetStatus())
    if seen[#seen] ~= status then seen[#seen + 1] = status end
    return status == TS_SEEDING or status == TS_FAILED
  end, 60000)
  local _, extra = task:GetExtra()
  assert(ok and seen[#seen] == TS_SEEDING, what .. ": statuses " .. table.concat(seen, ",") .. ", failure " ..
         tostring(select(2, extra:GetFailureErrorCode())))
end
local function holds(task, positions, what)
  local _, detail = task:GetStatusDetail()
  local size = 0
  for _, position in ipairs(positions) do
    size = size + #contents[position + 1]
    assert(read(folder .. "/" .. what .. "/trio/" .. names[position + 1]) == contents[position + 1],
           what .. ": " .. names[position + 1] .. " is not the seed's")
  end
  assert(select(2, detail:GetResourceSize()) == size, what .. ": the size of the selection")
end

-- Widened after seeding: stopped by the change, started again, it fetches the rest.
local _, seeded = manager:CreateBtTask(torrentPath, seed, folder .. "/after", "trio", { 1 }, {})
assert(seeded:Commit() == S_OK)
local _, seededBasic = seeded:GetBasic()
start(seededBasic)
seeds(seeded, "the first selection")
assert(seeded:SetDownloadFile({ 0, 1 }) == S_OK)
assert(select(2, seededBasic:GetStatus()) == TS_STOPPED, "a wider selection stops the seeding")
start(seededBasic)
seeds(seeded, "widened after seeding")
holds(seeded, { 0, 1 }, "after")
-- The session holds a torrent once: its seeding ends before another task of it.
local stopped
assert(seededBasic:StopAsync(function(_, result) stopped = result end, 4) >= 0)
assert(lunaris.wait(function() return stopped ~= nil end, 30000) and stopped == S_OK, "never stopped")

-- Widened while it downloads: it goes on to the new file on its own.
local _, running = manager:CreateBtTask(torrentPath, seed, folder .. "/while", "trio", { 1 }, {})
assert(running:Commit() == S_OK)
local _, runningBasic = running:GetBasic()
start(runningBasic)
local _, runningDetail = running:GetStatusDetail()
assert(lunaris.wait(function() return select(2, runningDetail:GetTotalReceiveSize()) > 0 end, 30000),
       "nothing came before the change")
assert(running:SetDownloadFile({ 1, 2 }) == S_OK)
seeds(running, "widened while downloading")
holds(running, { 1, 2 }, "while")

assert(runningBasic:StopAsync(function() end, 5) >= 0)
assert(lunaris.wait(function() return select(2, runningBasic:GetStatus()) ~= TS_SEEDING end, 30000))

-- A new task over a folder that holds one of its files complete already.
assert(os.execute("mkdir -p '" .. folder .. "/over/trio'") == 0)
write(folder .. "/over/trio/a.bin", contents[1])
local _, over = manager:CreateBtTask(torrentPath, seed, folder .. "/over", "trio", { 0, 1, 2 }, {})
assert(over:Commit() == S_OK)
local _, overBasic = over:GetBasic()
start(overBasic)
seeds(over, "over a complete file")
holds(over, { 0, 1, 2 }, "over")

assert(seeder:close(), "the seeder failed")
helper, parser, seed, seeded, seededBasic, running, runningBasic, runningDetail, over, overBasic = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
