-- A P2sp task's file operator from a script: verification data made,
-- filled from hexadecimal text, read back and handed to the running task;
-- the flow totals and unreceived ranges during and after a download of a
-- local file; the three engine queries' handlers; the VIP resources; and
-- the refused calls.
local folder = assert(arg[1], "usage: file_operator.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, E_FAIL = 0, -2147467259
local KRN_E_TASK_NOT_RUNNING = 0x8400003F - 2^32
local TS_STARTED, TS_SUCCEEDED = 5, 8

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(0, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK)
local _, manager = T:GetTaskMgr()

-- 16 MiB take the stand-in engine several seconds, long enough to look at
-- the download while it runs.
local block = string.rep("0123456789abcdef", 65536)
local size = 16 * #block
local source = folder .. "/source.bin"
local file = assert(io.open(source, "wb"))
for _ = 1, 16 do file:write(block) end
file:close()

local hr, task = manager:CreateP2spTask("file://" .. source, "", folder .. "/out", "copy.bin", "")
assert(hr == S_OK and task, "CreateP2spTask " .. tostring(hr))
assert(task:Commit() == S_OK)
local _, basic = task:GetBasic()
local _, extra = task:GetExtra()
local hrOp, op = extra:GetDerivedObject():GetFileOperator()
assert(hrOp == S_OK and op, "GetFileOperator " .. tostring(hrOp))

-- The operator's own figures and way back to its task.
local hrIndex, index = op:GetFileIndex()
assert(hrIndex == S_OK and index == 0, "GetFileIndex " .. tostring(index))
local hrExtra, back = op:GetTaskExtra()
assert(hrExtra == S_OK and select(2, select(2, back:GetTask()):GetName()) == "copy.bin")
assert(select("#", op:FreeUnRecvdRangeList({})) == 0)

-- The VIP resource statistics are not kept: their failure is passed on.
local size0 = { op:GetResourceDownloadSize(1) }
assert(#size0 == 2 and size0[1] == E_FAIL and size0[2] == 0)
assert(op:TrackResourceStatusDetail(1, true) == E_FAIL)
assert(op:GetResourceCount(1) == E_FAIL and select("#", op:GetResourceStatusDetail(1, 0)) == 1)

-- Verification data: a new setting has no part hashes, which is no failure.
local hrSetting, setting = op:CreateVerifyInfoSetting()
assert(hrSetting == S_OK and setting, "CreateVerifyInfoSetting " .. tostring(hrSetting))
local hrPart, part = setting:GetBcidOrPartHash()
assert(hrPart == S_OK and part == "", "empty part hashes " .. tostring(hrPart))
local cid = "000102030405060708090A0B0C0D0E0F10111213"
local gcid = "FFEEDDCCBBAA99887766554433221100FFEEDDCC"
local aich = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3"
local fileHash = "0123456789ABCDEF0123456789ABCDEF"
for _, set in ipairs({
  { setting.SetCid, cid:lower() }, { setting.SetGcid, gcid }, { setting.SetAichHash, aich },
  { setting.SetFileHash, fileHash }, { setting.SetBcidOrPartHash, "0a1B" }, { setting.SetGcidSource, 65535 },
  { setting.SetBlockSize, 262144 }, { setting.SetFileSize, 2^33 + 1.75 }, { setting.SetControlFlag, 6 },
  { setting.SetSeedServerThreshold, 7 }, { setting.SetPubFileSizeThreshold, 8 }, { setting.SetLinkRank, 255 },
  { setting.SetDspiderControlFlag, 3 }, { setting.SetFileExternName, "bin" }, { setting.SetDownloadStrategy, 2 },
}) do
  assert(set[1](setting, set[2]) == S_OK, "a setter refused " .. tostring(set[2]))
end
-- What was set reads back through the setting and through its read object.
local info = setting:GetBasedObject()
assert(info and info.SetCid == nil, "the read object writes")
for _, object in ipairs({ setting, info }) do
  local reads = {
    { "GetCid", cid }, { "GetGcid", gcid }, { "GetAichHash", aich }, { "GetFileHash", fileHash },
    { "GetBcidOrPartHash", "0A1B" }, { "GetGcidSource", 65535 }, { "GetBlockSize", 262144 },
    { "GetFileSize", 2^33 + 1 }, { "GetControlFlag", 6 }, { "GetSeedServerThreshold", 7 },
    { "GetPubFileSizeThreshold", 8 }, { "GetLinkRank", 255 }, { "GetDspiderControlFlag", 3 },
    { "GetFileExternName", "bin" }, { "GetDownloadStrategy", 2 },
  }
  for _, read in ipairs(reads) do
    local hrRead, value = object[read[1]](object)
    assert(hrRead == S_OK and value == read[2], read[1] .. " read " .. tostring(value))
  end
end

-- Only a read object is verification data; the task must be running.
assert(not pcall(op.SetVerifyInfo, op, setting), "a setting object was taken as verification data")
assert(op:SetVerifyInfo(info) == KRN_E_TASK_NOT_RUNNING)

-- Before any range answer there is no list; with no totals the flows are empty.
assert(select("#", op:GetUnRecvdRangeList()) == 1 and op:GetUnRecvdRangeList() == E_FAIL)
local hrFlow, flows = op:GetFlowInfo()
assert(hrFlow == S_OK and next(flows) == nil, "flows before the download")

-- VIP resources: settings go through their read objects; none of these fail.
local _, server = op:CreateVipServerInfoSetting()
assert(server:SetUrl("http://vip.invalid/copy.bin") == S_OK)
local _, peer = op:CreateVipPeerInfoSetting()
assert(peer:SetPeerId("PEER0123456789AB") == S_OK)
assert(not pcall(op.AddServerResource, op, server), "a server setting was taken as a server")
assert(op:AddServerResource(server:GetBasedObject(), false) == S_OK)
assert(op:AddPeerResource({ peer:GetBasedObject() }, true) == S_OK)

-- The download: started, then looked at while it runs.
assert(basic:StartAsync(true, nil, 0) >= 0)
local _, detail = task:GetStatusDetail()
assert(lunaris.wait(function()
  return select(2, basic:GetStatus()) == TS_STARTED and select(2, detail:GetReceiveSize()) > 0
end, 30000), "the download did not start")
assert(op:SetVerifyInfo(info) == S_OK, "verification data for the running task")

local heard = {}
local function handler(name) return function(...) heard[name] = { ... } end end
assert(op:GetUnRecvdRangeArrayAsync(handler("ranges"), 11) == S_OK)
assert(op:QueryPlayInfoAsync({ Complete = handler("play") }, 12) == S_OK)
assert(op:QueryIndexInfoAsync(handler("index"), 13) == S_OK)
-- Without a handler the query still runs.
assert(op:QueryPlayInfoAsync() == S_OK)
assert(lunaris.wait(function() return heard.ranges and heard.play and heard.index end, 30000),
  "a query went unanswered")

local ranges = heard.ranges
assert(select(2, ranges[1]:GetFileIndex()) == 0 and ranges[2] == S_OK and ranges[3] == 11, "range handler")
local hrList, list, flags = op:GetUnRecvdRangeList()
assert(hrList == S_OK and #list == 1 and type(flags) == "number", "ranges while running")
local begin, length = list[1][1], list[1][2]
assert(begin > 0 and length > 0 and begin + length == size, "range " .. begin .. "+" .. length)

local play = heard.play
assert(play[2] == S_OK and play[3] == 1 and play[4]:find("copy.bin", 1, true) and play[5] == 12, "play handler")
local indexInfo = heard.index
assert(indexInfo[2] == S_OK and #indexInfo[3] == 40 and #indexInfo[4] == 40, "index hashes")
assert(indexInfo[5] == size and indexInfo[6] == 13, "index size and cookie")

-- Removing nothing by an empty list, then the resources by name.
assert(op:RemoveServerResource({}) == S_OK and op:RemovePeerResource({}) == S_OK)
assert(op:RemoveServerResource(server:GetBasedObject()) == S_OK)
assert(op:RemovePeerResource("PEER0123456789AB") == S_OK and op:RemovePeerResource() == S_OK)

assert(lunaris.wait(function() return select(2, basic:GetStatus()) == TS_SUCCEEDED end, 60000),
  "the download did not succeed: " .. tostring(select(2, basic:GetStatus())))

-- After the download: every byte is counted in the flow totals, keyed by
-- resource type and then origin.
local hrAfter, after = op:GetFlowInfo()
assert(hrAfter == S_OK, "GetFlowInfo " .. tostring(hrAfter))
local counted = 0
for type, origins in pairs(after) do
  assert(math.floor(type) == type and next(origins) ~= nil, "a flow type without origins")
  for origin, bytes in pairs(origins) do
    assert(math.floor(origin) == origin)
    counted = counted + bytes
  end
end
assert(counted == size, "flow totals " .. counted)

-- Without an engine task the range query answers a failure and leaves no ranges.
heard.ranges = nil
assert(op:GetUnRecvdRangeArrayAsync(handler("ranges"), 14) == S_OK)
assert(lunaris.wait(function() return heard.ranges end, 30000), "the range query went unanswered")
assert(heard.ranges[3] == 14)
local _, listAfter = op:GetUnRecvdRangeList()
assert(#listAfter == 0, "ranges after the download")

-- Refused calls: Lua errors, raised before anything is called.
local serverInfo = server:GetBasedObject()
local calls = {
  { "a task as a file operator", op.GetFileIndex, task },
  { "a file operator as verification data", info.GetCid, op },
  { "a read object as a setting", setting.SetCid, info, cid },
  { "a CID of 39 digits", setting.SetCid, setting, cid:sub(1, 39) },
  { "a CID of 44 digits", setting.SetCid, setting, cid .. "0000" },
  { "a CID whose seventh pair is no digits", setting.SetCid, setting, cid:sub(1, 12) .. "zz" .. cid:sub(15) },
  { "a file hash of 40 digits", setting.SetFileHash, setting, cid },
  { "an AICH hash of no text", setting.SetAichHash, setting, {} },
  { "part hashes of odd length", setting.SetBcidOrPartHash, setting, "0A1" },
  { "part hashes with no digits", setting.SetBcidOrPartHash, setting, "0Azz" },
  { "no part hashes", setting.SetBcidOrPartHash, setting, "" },
  { "a GCID source above 16 bits", setting.SetGcidSource, setting, 65537 },
  { "a link rank above 8 bits", setting.SetLinkRank, setting, 257 },
  { "a file size of no number", setting.SetFileSize, setting, "big" },
  { "no verification data", op.SetVerifyInfo, op },
  { "a peer as a server", op.AddServerResource, op, peer:GetBasedObject() },
  { "a table with a text among servers", op.AddServerResource, op, { serverInfo, "x" } },
  { "no server at all", op.AddServerResource, op },
  { "a server setting to remove", op.RemoveServerResource, op, { server } },
  { "a short peer id", op.RemovePeerResource, op, "0123456789" },
  { "an empty peer id", op.RemovePeerResource, op, "" },
  { "a short id among peers", op.RemovePeerResource, op, { "PEER0123456789AB", "short" } },
  { "a peer id of no text", op.RemovePeerResource, op, { {} } },
  { "a handler without a cookie", op.QueryPlayInfoAsync, op, function() end },
  { "a cookie of no number", op.GetUnRecvdRangeArrayAsync, op, {}, "c" },
  { "a resource type of no number", op.GetResourceDownloadSize, op, "x" },
  { "a resource index missing", op.GetResourceStatusDetail, op, 1 },
}
for _, call in ipairs(calls) do
  assert(not pcall(call[2], call[3], call[4], call[5]), call[1] .. " was accepted")
end
-- A handler value that is neither function nor table: nothing is started.
assert(select("#", op:QueryIndexInfoAsync(5, 1)) == 0)
assert(select(2, setting:GetCid()) == cid, "a refused hash changed the CID")

op, setting, info, server, peer, serverInfo, heard, back = nil, nil, nil, nil, nil, nil, nil, nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
