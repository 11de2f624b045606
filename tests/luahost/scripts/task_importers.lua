-- Unfinished downloads imported from a script through the download helpers:
-- a Bt download whose configuration file the script writes is read back
-- through the re-import service, its result and torrent make a Bt task in the
-- folder the download used; an Emule download the same way; the Emule
-- helper's link parser and credit import; and what each refuses.
local folder = assert(arg[1], "usage: task_importers.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, E_FAIL, E_INVALIDARG = 0, -2147467259, -2147024809

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(0, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")
local _, manager = T:GetTaskMgr()
local _, bt = T:GetBtDownloadHelper()
local _, emule = T:GetEmuleDownloadHelper()

local function write(path, bytes)
  local out = assert(io.open(path, "wb"))
  out:write(bytes)
  out:close()
end
local function count(...) return select("#", ...) end

-- What an unfinished Bt download left: its torrent and the engine's configuration file.
local function str(s) return #s .. ":" .. s end
local function entry(name, length) return "d6:lengthi" .. length .. "e4:pathl" .. str(name) .. "ee" end
local torrentPath = folder .. "/old.torrent"
write(torrentPath, "d4:infod5:filesl" .. entry("a.bin", 300) .. entry("b.bin", 500) .. "e4:name" .. str("old") ..
                   "12:piece lengthi16384e6:pieces20:" .. string.rep("q", 20) .. "ee")
local oldFolder = folder .. "/unfinished"
local configPath = folder .. "/00AA.qzbt.cfg"
write(configPath, "seed=" .. torrentPath .. "\nfolder=" .. oldFolder .. "\n")

local hr, importer = bt:CreateTaskImporter(configPath, "")
assert(hr == S_OK and importer, "Bt CreateTaskImporter " .. tostring(hr))
assert(count(importer:GetResult()) == 1, "a Bt result before any import")
assert(count(importer:ImportAsync(5, 1)) == 0, "a number for a handler starts nothing")
assert(importer:ImportAsync() == E_INVALIDARG, "the Bt import needs a callback")
local heard = {}
assert(importer:ImportAsync({
  Progressed = function(source, cookie) heard[#heard + 1] = { "progressed", source, cookie } end,
  Complete = function(source, result, cookie) heard[#heard + 1] = { "complete", source, result, cookie } end,
}, 4) == S_OK)
assert(lunaris.wait(function() return #heard == 2 end, 30000), "the Bt import never completed")
assert(heard[1][1] == "progressed" and heard[1][3] == 4, "progress first, with its cookie")
assert(heard[2][1] == "complete" and heard[2][3] == S_OK and heard[2][4] == 4, "then the completion")
assert(select(2, heard[2][2]:GetProgress()) == -1, "the source is the importer")
local requested
assert(importer:RequestResultAsync(function(_, result, cookie) requested = { result, cookie } end, 6) == S_OK)
assert(lunaris.wait(function() return requested ~= nil end, 30000) and requested[1] == S_OK and requested[2] == 6)

local resultHr, result = importer:GetResult()
assert(resultHr == S_OK and result, "GetResult " .. tostring(resultHr))
local seedHr, seedFile = result:GetSeedFileName()
assert(seedHr == S_OK and seedFile == torrentPath, "seed " .. tostring(seedFile))
assert(select(2, result:GetRootPath()) == oldFolder)

-- The task goes on in the folder the download used, with the selection the script makes.
local _, parser = bt:CreateSeedFileParser(seedFile)
local parsed
assert(parser:ParseAsync(function(_, parseHr) parsed = parseHr end, 1) == S_OK)
assert(lunaris.wait(function() return parsed ~= nil end, 30000) and parsed == S_OK, "parse")
local _, seed = parser:GetResult()
local taskHr, imported = manager:CreateImportedBtTask(result, seed, { 1 }, {})
assert(taskHr == S_OK and imported, "CreateImportedBtTask " .. tostring(taskHr))
assert(select(2, imported:GetSavePath()):find(oldFolder, 1, true) == 1, "save path " .. select(2, imported:GetSavePath()))
local _, selected = imported:GetDownloadFile()
assert(#selected == 1 and selected[1] == 1)

-- A file the engine never wrote: the import fails, and the Bt importer then hands out no result.
local _, stray = bt:CreateTaskImporter(folder .. "/stray.qzbt.cfg", "")
local strayDone
assert(stray:ImportAsync(function(_, strayHr) strayDone = strayHr end, 2) == S_OK)
assert(lunaris.wait(function() return strayDone ~= nil end, 30000) and strayDone == E_FAIL)
local strayHr = stray:GetResult()
assert(strayHr == E_FAIL and count(stray:GetResult()) == 1, "a failed Bt import has no result")
assert(stray:Cancel() == S_OK)

-- An unfinished Emule download: its data file and configuration file.
local link = "ed2k://|file|e.iso|1000|00112233445566778899AABBCCDDEEFF|/"
write(folder .. "/e.iso.emule.qznq", string.rep("x", 500))
write(folder .. "/e.iso.qzemule.cfg", "ed2k=" .. link .. "\n")
assert(emule:CreateTaskImporter(folder .. "/e.iso.txt", "") == E_INVALIDARG, "no Emule temporary file")
local _, emuleImporter = emule:CreateTaskImporter(folder .. "/e.iso.emule.qznq", "")
local emuleDone
assert(emuleImporter:ImportAsync(function(_, emuleHr, cookie) emuleDone = { emuleHr, cookie } end, 8) == S_OK)
assert(lunaris.wait(function() return emuleDone ~= nil end, 30000) and emuleDone[1] == S_OK and emuleDone[2] == 8)
local _, emuleResult = emuleImporter:GetResult()
assert(select(2, emuleResult:GetE2kUrl()) == link)
local emuleTaskHr, emuleTask = manager:CreateImportedEmuleTask(emuleResult)
assert(emuleTaskHr == S_OK and emuleTask, "CreateImportedEmuleTask " .. tostring(emuleTaskHr))

-- The Emule helper's link parser: the parts of a good link, the code alone for a bad one.
local linkHr, info = emule:ParseEd2kUrl(link)
assert(linkHr == S_OK and info, "ParseEd2kUrl " .. tostring(linkHr))
assert(select(2, info:GetFileName()) == "e.iso" and select(2, info:GetFileSize()) == 1000)
assert(select(2, info:GetFileHash()) == "00112233445566778899AABBCCDDEEFF")
local badHr = emule:ParseEd2kUrl("ed2k://|file|broken|/")
assert(badHr < 0 and count(emule:ParseEd2kUrl("ed2k://|file|broken|/")) == 1, "a bad link gives its code alone")

-- The credit import answers its handler with the code and the cookie.
local credit
assert(emule:ImportUserCreditAsync(folder .. "/clients.met", function(source, creditHr, cookie)
  credit = { source, creditHr, cookie }
end, 7) == S_OK)
assert(lunaris.wait(function() return credit ~= nil end, 30000), "the credit import never answered")
assert(credit[2] == E_FAIL and credit[3] == 7, "credit " .. tostring(credit[2]))
assert(select(2, credit[1]:GetKadPort()) == S_OK, "the source is the Emule helper")
assert(count(emule:ImportUserCreditAsync(folder .. "/clients.met", 7, 1)) == 0, "a number for a handler")

-- Wrong receivers and missing arguments are Lua errors.
for _, case in ipairs({
  { "a Bt helper as the Emule helper", emule.ParseEd2kUrl, bt, link },
  { "an importer as its result", result.GetRootPath, importer },
  { "a Bt result as an Emule result", manager.CreateImportedEmuleTask, manager, result },
  { "the seed file path missing", bt.CreateTaskImporter, bt, configPath },
  { "a credit cookie that is no number", emule.ImportUserCreditAsync, emule, "f", function() end, "x" },
}) do
  assert(not pcall(case[2], unpack(case, 3)), case[1])
end

bt, emule, importer, result, parser, seed, imported, stray, emuleImporter, emuleResult, emuleTask, info, credit = nil
heard = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
