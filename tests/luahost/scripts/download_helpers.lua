-- The download helpers and the URL objects they hand out, against the
-- kernel's own helpers.
local folder = assert(arg[1], "usage: download_helpers.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_INVALIDARG = 0, 1, -2147024809

assert(T:InitializeInitially(folder) == S_OK)
-- The second phase finds the link parser the Bt helper parses with.
local done
assert(T:InitializeAsync(2, function(_, hr) done = hr end, 0) == S_OK)
assert(lunaris.wait(function() return done ~= nil end, 30000) and done == S_OK)

local hr, p2sp = T:GetP2spDownloadHelper()
assert(hr == S_OK and p2sp, "no P2sp helper")
local hr2, info = p2sp:ParseUrl("http://user:pw@example.com:8080/dir/file.bin")
assert(hr2 == S_OK and info, "ParseUrl " .. tostring(hr2))
assert(select(2, info:GetHostName()) == "example.com")
assert(select(2, info:GetPort()) == 8080)
assert(select(2, info:GetPath()) == "/dir/file.bin")
assert(p2sp:IsSchemaSupported("http://example.com/") == S_OK)
assert(p2sp:IsSchemaSupported("gopher://example.com/") == S_FALSE)

-- A setting object answers the parsed-URL getters through its parent, but
-- MakeUrl takes the parsed-URL class itself.
local hr3, setting = p2sp:CreateUrlInfoSetting()
assert(hr3 == S_OK and setting)
local schema = select(2, info:GetSchema())
assert(setting:SetSchema(schema) == S_OK and setting:SetHostName("example.org") == S_OK)
assert(setting:SetPort(81) == S_OK and setting:SetPath("/a") == S_OK)
assert(select(2, setting:GetHostName()) == "example.org")
assert(not pcall(p2sp.MakeUrl, p2sp, setting), "MakeUrl took a setting object")
local based = setting:GetBasedObject()
local hr4, url = p2sp:MakeUrl(based)
assert(hr4 == S_OK and url == "http://example.org:81/a", "MakeUrl gave " .. tostring(url))
assert(not pcall(setting.SetPort, setting, 65536), "a port above 16 bits was taken")
assert(not pcall(based.SetPort, based, 1), "a parsed URL answered a setter")

-- Hash texts: 39 or 41 characters, or 40 with a non-digit, are refused alone.
local good = string.rep("A1", 20)
for _, bad in ipairs({ string.rep("A", 39), string.rep("A", 41), string.rep("A1", 19) .. "AZ" }) do
  local results = { p2sp:MakePublishUrl(1, bad, good, 1024) }
  assert(#results == 1 and results[1] == E_INVALIDARG, "hash of " .. #bad .. " characters")
end
assert(not pcall(p2sp.MakePublishUrl, p2sp, 1, nil, good, 1024), "a missing hash was taken")

local hr5, bt = T:GetBtDownloadHelper()
assert(hr5 == S_OK and bt)
local hr6, period = bt:GetScheduledSeedingPeriod()
assert(hr6 == S_OK and type(period) == "number", "the code comes first, then the period")
assert(select("#", bt:ParseMagnetUrl("magnet:?xt=nothing")) == 1, "a failing link gave more than its code")
for _, bad in ipairs({ string.rep("A", 39), string.rep("A", 41), string.rep("A1", 19) .. "AZ" }) do
  local results = { bt:MakeMagnetUrl(bad) }
  assert(#results == 1 and results[1] == E_INVALIDARG, "info hash of " .. #bad .. " characters")
end
local hrLink, link = bt:MakeMagnetUrl(good)
assert(hrLink == S_OK and type(link) == "string", "MakeMagnetUrl " .. tostring(hrLink))
local hrParsed, parsed = bt:ParseMagnetUrl(link)
assert(hrParsed == S_OK and parsed == good, "the link's hash came back as " .. tostring(parsed))

local hr7, emule = T:GetEmuleDownloadHelper()
assert(hr7 == S_OK and emule)
local port, code = emule:GetKadPort()
assert(port == 0 and code == S_OK, "the port comes first")
assert(not pcall(emule.SetKadPort, emule, -32769), "a port below 16 bits was taken")
assert(not pcall(emule.GetKadPort, p2sp), "an Emule method took the P2sp helper")

p2sp, bt, emule, info, setting, based = nil, nil, nil, nil, nil, nil
collectgarbage("collect")
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
