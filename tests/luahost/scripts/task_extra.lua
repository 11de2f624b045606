-- A P2sp task's full-level object read and changed from a script: the move
-- between the plain and the P2sp extra class, the user data by owner and
-- key, the P2sp texts and resource query data, and wrong receivers refused.
local folder = assert(arg[1], "usage: task_extra.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_INVALIDARG = 0, 1, -2147024809

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(0, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK)
local _, manager = T:GetTaskMgr()

local hr, task = manager:CreateP2spTask("file://" .. folder .. "/absent.bin", "", folder .. "/out", "x.bin", "")
assert(hr == S_OK and task, "CreateP2spTask " .. tostring(hr))
local hrExtra, extra = task:GetExtra()
assert(hrExtra == S_OK and extra, "GetExtra " .. tostring(hrExtra))

-- Plain and typed objects share the extra.
local p2sp = assert(extra:GetDerivedObject(), "a P2sp extra derived nothing")
assert(p2sp.SetCookie and extra.SetCookie == nil)
local back = p2sp:GetBasedObject()
assert(back and back.SetCookie == nil)
assert(p2sp:SetTemporary(true) == S_OK and back:IsTemporary() == S_OK)
assert(back:SetTemporary(false) == S_OK and p2sp:IsTemporary() == S_FALSE)
local hrTask, owner = extra:GetTask()
assert(hrTask == S_OK and select(2, owner:GetName()) == "x.bin")

-- User data: whole numbers and texts come back as stored; the store refuses
-- fractions and other values, and keeps what it had.
local guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}"
local hrSet = extra:SetUserData(guid, "k", 5)
assert(hrSet == S_OK, "SetUserData " .. tostring(hrSet))
local hrGet, value = extra:GetUserData(guid, "k")
assert(hrGet == S_OK and value == 5, "GetUserData number " .. tostring(value))
assert(extra:SetUserData(guid, "t", "héllo") == S_OK and select(2, extra:GetUserData(guid, "t")) == "héllo")
assert(extra:SetUserData(guid, "k", true) == E_INVALIDARG and extra:SetUserData(guid, "k", 0.5) == E_INVALIDARG)
assert(select(2, extra:GetUserData(guid, "k")) == 5)
assert(extra:SetUserData(guid, "big", -2 ^ 40) == S_OK and select(2, extra:GetUserData(guid, "big")) == -2 ^ 40)
-- Without an owner the receiver's slot is read as the owner: the null owner, not this one.
assert(extra:SetUserData("n", 7) == S_OK)
assert(select(2, extra:GetUserData("", "n")) == 7 and select(2, extra:GetUserData(guid, "n")) == nil)
local hrMissing, missing = extra:GetUserData(guid, "never")
assert(hrMissing < 0 and missing == nil, "an absent key answered " .. tostring(hrMissing))

-- P2sp texts: an empty cookie is the empty string, an empty header nothing.
local hrCookie, cookie = p2sp:GetCookie()
assert(hrCookie >= 0 and cookie == "")
assert(select("#", p2sp:GetOriginRequestHeader()) == 1)
assert(p2sp:SetCookie("a=b") == S_OK and select(2, p2sp:GetCookie()) == "a=b")
assert(p2sp:SetOriginRequestHeader("X-A: 1") == S_OK and select(2, p2sp:GetOriginRequestHeader()) == "X-A: 1")
assert(p2sp:SetOriginResourceRetryStrategy(3, 9) == S_OK)
local _, times, interval = p2sp:GetOriginResourceRetryStrategy()
assert(times == 3 and interval == 9)
assert(p2sp:SetStatisticsReferenceUrl("http://ref/") == S_OK)
local _, ref, codePage = p2sp:GetStatisticsReferenceUrl()
assert(ref == "http://ref/" and codePage == -1, "reference URL " .. tostring(ref) .. " " .. tostring(codePage))
assert(p2sp:SetUserAgent("agent/1") == S_OK and select(2, p2sp:GetUserAgent()) == "agent/1")

-- Resource query CID: short texts are refused; a bad pair ends the decoding with zeros after it.
assert(p2sp:SetResourceQueryInfo("AB", 1) == E_INVALIDARG)
local cid = "0102030405060708090A0B0C0D0E0F1011121314"
assert(p2sp:SetResourceQueryInfo(cid:lower(), 2 ^ 33) == S_OK)
local hrQuery, gotCid, size = p2sp:GetResourceQueryInfo()
assert(hrQuery == S_OK and gotCid == cid and size == 2 ^ 33, "query " .. tostring(gotCid))
assert(p2sp:SetResourceQueryInfo("01020304zz060708090A0B0C0D0E0F1011121314", 1) == S_OK)
assert(select(2, p2sp:GetResourceQueryInfo()) == "01020304" .. string.rep("0", 32))

-- Flags of the main object and the engine hints.
assert(extra:SetOpenOnComplete(true) == S_OK and extra:IsOpenOnComplete() == S_OK)
assert(extra:SetSpecialType(4) == S_OK and select(2, extra:GetSpecialType()) == 4)
assert(extra:SetConsumedVipSize(2 ^ 40) == S_OK and select(2, extra:GetConsumedVipSize()) == 2 ^ 40)
assert(type(extra:GetFreeDcdnStatus(0)) == "number" and select("#", extra:GetFreeDcdnStatus(0)) == 1)
assert(select("#", extra:SetOwnerProductId(1)) == 0)
assert(select("#", extra:GetCdnSaveModeInfo()) == 3)

-- A task without a socket-connect record answers S_FALSE alone; nil clears.
assert(select("#", extra:GetSocketConnectInfo()) == 1 and extra:GetSocketConnectInfo() == S_FALSE)
assert(extra:SetSocketConnectInfo(nil) == S_OK and extra:GetSocketConnectInfo() == S_FALSE)

-- A task's proxy: given as a setting object, read back as a proxy description.
local hrSetting, setting = T:CreateProxyInfoSetting()
assert(hrSetting == S_OK and setting)
assert(setting:SetProxyType(2) == S_OK and setting:SetServer("proxy.lan") == S_OK and setting:SetPort(8080) == S_OK)
assert(extra:SetProxy(1, setting) == S_OK)
local hrProxy, proxy = extra:GetProxy(1)
assert(hrProxy == S_OK and proxy, "GetProxy " .. tostring(hrProxy))
assert(select(2, proxy:GetPort()) == 8080 and select(2, proxy:GetServer()) == "proxy.lan")
assert(select(2, proxy:GetProxyType()) == 2 and select(2, proxy:GetUser()) == "")
local derived = proxy:GetDerivedObject()
assert(derived and derived:SetPort(3128) == S_OK and select(2, proxy:GetPort()) == 3128)
-- A value that is no object clears the proxy to the type "none".
assert(extra:SetProxy(1, nil) == S_OK and select(2, select(2, extra:GetProxy(1)):GetProxyType()) == 0)

-- Wrong receivers and arguments are Lua errors.
local basic = select(2, task:GetBasic())
for _, call in ipairs({
  { extra.IsTemporary, basic },
  { p2sp.SetCookie, extra, "c" },
  { p2sp.SetCookie, p2sp },
  { extra.SetSpecialType, extra, "x" },
  { p2sp.SetResourceQueryInfo, p2sp, cid },
  { extra.SetProxy, extra, 0, basic },
  { extra.SetSocketConnectInfo, extra, 628 },
  { extra.SetSocketConnectInfo, extra, extra },
  { extra.ReleaseSocketConnectInfo, extra, basic },
  { extra.ReleaseSocketConnectInfo, extra },
}) do
  assert(not pcall(call[1], select(2, (table.unpack or unpack)(call))), "a wrong call was accepted")
end

-- Proxy objects are given back while the kernel still runs.
setting, proxy, derived = nil, nil, nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
