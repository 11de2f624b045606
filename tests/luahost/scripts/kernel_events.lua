-- Kernel events reach the script: a setting changed is heard through
-- "PropertyChanged" (selected by name in any case, or by index), a
-- listener attached from a coroutine that has ended still runs, a detached
-- listener is no longer called, and the initialisation handler completes
-- with the kernel object, the result and the script's cookie.
local folder = assert(arg[1], "usage: kernel_events.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK = 0

assert(T:InitializeInitially(folder) == S_OK)

local heard = {}
local hr, cookie = T:AttachEvent("propertychanged", function(source, id)
  heard[#heard + 1] = id
  -- the source is the global object again
  assert(select("#", source:GetConnectionLimit()) == 2)
end)
assert(hr == S_OK and cookie == 0x01000000, "first cookie " .. tostring(cookie))

-- A listener given from inside a coroutine, which is collected afterwards.
local fromCoroutine = 0
local co = coroutine.create(function()
  local h, c = T:AttachEvent(5, function() fromCoroutine = fromCoroutine + 1 end)
  coroutine.yield(h, c)
end)
local _, h2, cookie2 = coroutine.resume(co)
assert(h2 == S_OK and cookie2 == 1, "second cookie " .. tostring(cookie2))
co = nil
collectgarbage("collect")

local initialized = false
T:AttachEvent("Initialized", function() initialized = true end)
local completed
assert(T:InitializeAsync(2, function(source, result, ck) completed = { source, result, ck } end, 7) == S_OK)
assert(lunaris.wait(function() return completed ~= nil end, 30000), "the handler never completed")
assert(completed[2] == S_OK and completed[3] == 7, "completion " .. tostring(completed[2]) .. " " .. tostring(completed[3]))
assert(select("#", completed[1]:IsBusy()) == 1, "the handler's source is the kernel object")
assert(initialized, "Initialized was not heard")

assert(T:SetProductVersion("1.2.3") == S_OK)
assert(#heard == 1 and fromCoroutine == 1, "heard " .. #heard .. ", from the coroutine " .. fromCoroutine)

-- Detached: the first listener no longer hears; a second detach finds nothing.
assert(T:DetachEvent(cookie) == S_OK)
assert(select("#", T:DetachEvent(cookie)) == 0)
assert(T:SetProductVersion("1.2.4") == S_OK)
assert(#heard == 1 and fromCoroutine == 2)

-- An unknown event gives no cookie; a handler that is neither function nor table starts nothing.
assert(select("#", T:AttachEvent("NoSuchEvent", function() end)) == 0)
assert(select("#", T:AttachEvent(99, function() end)) == 0)
assert(select("#", T:RequestDefaultListenPortAsync(42, 1)) == 0)

assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
