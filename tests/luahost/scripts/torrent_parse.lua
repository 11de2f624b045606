-- A torrent the script writes, parsed through the Bt download helper's
-- parser: the completion reaches the handler with its cookie, and the seed
-- file's title, tracker and files (a padding entry left out, positions beside
-- torrent indexes) read back through the torrent classes.
local folder = assert(arg[1], "usage: torrent_parse.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK = 0

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(2, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")

local function str(s) return #s .. ":" .. s end
local function file(path, length)
  local parts = {}
  for _, part in ipairs(path) do parts[#parts + 1] = str(part) end
  return "d6:lengthi" .. length .. "e4:pathl" .. table.concat(parts) .. "ee"
end
local info = "d5:filesl" .. file({ "a.txt" }, 100) .. file({ "_____padding_file_0_" }, 12) ..
             file({ "sub", "b.txt" }, 50) .. "e4:name" .. str("album") ..
             "12:piece lengthi16384e6:pieces20:" .. string.rep("h", 20) .. "e"
local torrent = "d8:announce" .. str("http://tracker.invalid/announce") .. "4:info" .. info .. "e"
local path = folder .. "/album.torrent"
local out = assert(io.open(path, "wb"))
out:write(torrent)
out:close()

local _, helper = T:GetBtDownloadHelper()
local hr, parser = helper:CreateSeedFileParser(path)
assert(hr == S_OK and parser, "CreateSeedFileParser " .. tostring(hr))
local done
assert(parser:ParseAsync({ Complete = function(source, result, cookie) done = { result, cookie } end }, 8) == S_OK)
assert(lunaris.wait(function() return done ~= nil end, 30000), "the parse never completed")
assert(done[1] == S_OK and done[2] == 8, "parse " .. tostring(done[1]))

local hrInfo, seed = parser:GetResult()
assert(hrInfo == S_OK and seed, "GetResult")
assert(select(2, seed:GetTitle()) == "album")
assert(select(2, seed:GetTrackerUrl(0)) == "http://tracker.invalid/announce")
local _, list = seed:GetFileList()
assert(select(2, list:GetCount()) == 2, "the padding entry is no file")
local _, second = list:GetItem(1)
assert(select(2, second:GetName()) == "b.txt" and select(2, second:GetSize()) == 50)
assert(select(2, second:GetIndex()) == 1 and select(2, second:GetPrimitiveIndex()) == 2, "position and index")
assert(not pcall(seed.GetTitle, parser), "a parser as a seed file")

-- A stopped kernel refuses a parse with "not initialised" and starts nothing
-- that would outlive it.
local _, late = helper:CreateSeedFileParser(path)
helper, parser, seed, list, second = nil, nil, nil, nil, nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
local KRN_E_NOT_INITIALIZED = -2080374753
local lateHr = late:ParseAsync(function() error("a refused parse called back") end, 3)
assert(lateHr == KRN_E_NOT_INITIALIZED, "a parse after the stop: " .. tostring(lateHr))
late = nil
lunaris.gc()
lunaris.quit(0)
