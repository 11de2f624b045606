-- The kernel's small objects from a script: a storage transaction begun,
-- committed and rolled back in turn, a proxy description written and
-- checked against a loopback port nothing listens on, and objects of one
-- class refused as receivers of another.
local folder = assert(arg[1], "usage: small_objects.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_FAIL = 0, 1, -2147467259

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(2, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")

local hr, transaction = T:CreateStorageTransaction()
assert(hr == S_OK and transaction, "CreateStorageTransaction " .. tostring(hr))
local steps = {
  { "commit before begin", transaction.Commit, E_FAIL },
  { "rollback before begin", transaction.Rollback, E_FAIL },
  { "nothing open", transaction.IsBegun, S_FALSE },
  { "begin", transaction.Begin, S_OK },
  { "open", transaction.IsBegun, S_OK },
  { "begin twice", transaction.Begin, E_FAIL },
  { "commit", transaction.Commit, S_OK },
  { "closed", transaction.IsBegun, S_FALSE },
  { "begin again", transaction.Begin, S_OK },
  { "rollback", transaction.Rollback, S_OK },
  { "rollback twice", transaction.Rollback, E_FAIL },
}
for _, step in ipairs(steps) do
  local got = step[2](transaction)
  assert(got == step[3], step[1] .. ": " .. tostring(got))
end

local hrSetting, setting = T:CreateProxyInfoSetting()
assert(hrSetting == S_OK and setting, "CreateProxyInfoSetting " .. tostring(hrSetting))
assert(setting:SetProxyType(1) == S_OK)
assert(setting:SetServer("127.0.0.1") == S_OK and setting:SetPort(1) == S_OK)
assert(setting:SetUser("user") == S_OK and setting:SetPassword("secret") == S_OK)
assert(not pcall(setting.SetPort, setting, 65536), "a port out of range")
local proxy = setting:GetBasedObject()
assert(proxy, "the description as a proxy")
local hrVerifier, verifier = T:CreateProxyVerifier(proxy)
assert(hrVerifier == S_OK and verifier, "CreateProxyVerifier " .. tostring(hrVerifier))
assert(select("#", verifier:VerifyAsync(7, 1)) == 0, "a number for a handler")
local checked
assert(verifier:VerifyAsync(function(source, result, cookie) checked = { result, cookie, source } end, 42) == S_OK)
assert(lunaris.wait(function() return checked ~= nil end, 30000), "the check never completed")
assert(checked[1] < 0 and checked[2] == 42, "a closed port: " .. tostring(checked[1]))
assert(select("#", checked[3]:Cancel()) == 1, "the source is the checker")

local wrong = {
  { "a transaction as a checker", function() return verifier.Cancel(transaction) end },
  { "a checker as a transaction", function() return transaction.Begin(verifier) end },
  { "a proxy as its setting", function() return setting.SetPort(proxy, 80) end },
}
for _, case in ipairs(wrong) do assert(not pcall(case[2]), case[1]) end

transaction, setting, proxy, verifier, checked = nil, nil, nil, nil, nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
