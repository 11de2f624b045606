-- Wrong receivers and out-of-range integers are Lua errors, and the kernel
-- object stays usable after them.
local T = _G["Ombrel.Tessary.Tessary"]

local function refused(label, f, ...)
  local ok, message = pcall(f, ...)
  assert(not ok, label .. " was accepted")
  return message
end

for label, receiver in pairs({ number = 1, text = "x", table = {}, file = io.stdout,
                               proxy = newproxy(true) }) do
  local message = refused(label, T.GetConnectionLimit, receiver)
  assert(message:find("Ombrel.Tessary.Tessary.Class expected", 1, true), message)
end
refused("no receiver", T.IsBusy)

for _, value in ipairs({ 2^31, -2^31 - 1, 2^32, 2^53, 0/0, 1/0 }) do
  local message = refused(tostring(value), T.SetConnectionLimit, T, value)
  assert(message:find("out of range", 1, true), message)
end
refused("port above 16 bits", T.SetListenPort, T, 65536, 1)
refused("text expected", T.SetProductVersion, T, {})
refused("cookie not a number", T.InitializeAsync, T, 2, function() end, "seven")
refused("selector of neither kind", T.AttachEvent, T, {}, function() end)
refused("helper asked of a task manager", T.GetBtDownloadHelper, select(2, T:GetTaskMgr()) or 1)

assert(select("#", T:IsBusy()) == 1)
lunaris.quit(0)
