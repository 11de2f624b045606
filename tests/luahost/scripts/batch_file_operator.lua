-- Batch file copies driven from a script: a copy with progress checked on
-- disk, a missing source reported and skipped, a stop in the middle of a
-- larger batch, runs without handlers, the refused arguments, and the
-- property-list class that no operation hands out.
local folder = assert(arg[1], "usage: batch_file_operator.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_FAIL, E_INVALIDARG = 0, 1, -2147467259, -2147024809
local STOPPED = -2080309242  -- GEN_E_OPERATION_STOPPED
local ERROR_FILE_NOT_FOUND, ERROR_FILE_EXISTS = 2, 80
local PENDING, MIXED, DONE = 0, 1, 2
local COPY = 0
-- More than one piece of a copy, so its progress comes in steps.
local BIG = string.rep("L", 3 * 1024 * 1024 + 5)

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(2, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")

local files = dofile(assert(arg[0]:match("^(.*)/[^/]*$"), "the script's folder") .. "/support/files.lua")
local write, read = files.write, files.read
local function pack(...) return { n = select("#", ...), ... } end
local function newOperator()
  local hr, op = T:CreateBatchFileAsyncOperator(COPY)
  assert(hr == S_OK and op, "CreateBatchFileAsyncOperator " .. tostring(hr))
  return op
end
-- Lists each { name, bytes } as folder/src-name to folder/<into>/name.
local function listFiles(op, into, files)
  for _, file in ipairs(files) do
    write(folder .. "/src-" .. file[1], file[2])
    assert(op:AddFile(folder .. "/src-" .. file[1], folder .. "/" .. into .. "/" .. file[1]) == S_OK, file[1])
  end
end

assert(select("#", T:CreateBatchFileAsyncOperator(2)) == 1, "an operator of no kind")

-- A copy of three files: progress in steps, then one completion, and every copy on disk.
local files = { { "one.txt", "one" }, { "big.bin", BIG }, { "three.txt", "333" } }
local total = #"one" + #BIG + #"333"
local op = newOperator()
listFiles(op, "copy", files)
assert(op:AddFile(folder .. "/src-one.txt", folder .. "/copy/one.txt") == S_FALSE, "a target listed twice")
assert(op:AddFile("src-one.txt", folder .. "/copy/relative.txt") == E_INVALIDARG, "a relative source")
assert(op:RemoveFile(folder .. "/src-none", folder .. "/copy/none") == S_FALSE)
assert(select(2, op:GetTotalFileSize()) == total)
local before = pack(op:GetFileStatus())
assert(before.n == 2 and before[1] == S_OK and before[2] == PENDING, "the status of a list not yet run")
local log, progress, finished = {}, {}, nil
assert(op:DoOperationAsync({
  Changed = function(source, cookie)
    assert(cookie == 31, "the cookie of a progress report")
    log[#log + 1] = "changed"
    progress[#progress + 1] = select(2, source:GetCompleteFileSize())
  end,
  Complete = function(source, result, cookie)
    log[#log + 1] = "complete"
    finished = { source, result, cookie }
  end,
}, 31) == S_OK)
assert(lunaris.wait(function() return finished ~= nil end, 30000), "the copy never completed")
assert(finished[2] == S_OK and finished[3] == 31, "the copy ended with " .. tostring(finished[2]))
assert(select(2, finished[1]:GetTotalFileSize()) == total, "the completion's source is the operator")
assert(#log >= 3 and log[#log] == "complete", "progress before one completion: " .. table.concat(log, ","))
for i = 2, #log - 1 do assert(log[i] == "changed", "a second completion") end
for i = 2, #progress do assert(progress[i] >= progress[i - 1], "progress went back") end
assert(progress[#progress] == total, "the last progress report " .. tostring(progress[#progress]))
for _, file in ipairs(files) do
  assert(read(folder .. "/copy/" .. file[1]) == file[2], "the copy of " .. file[1])
end
assert(select(2, op:GetCompleteFileSize()) == total)
local after = pack(op:GetFileStatus())
assert(after[1] == S_OK and after[2] == DONE, "the status of a list run through")
assert(select(2, op:GetFileStatus(nil, folder .. "/copy/big.bin")) == DONE)
local noError = pack(op:GetErrorInfo())
assert(noError.n == 5 and noError[1] == S_OK and noError[2] == 0 and noError[3] == "" and noError[4] == ""
       and noError[5] == 0, "the error of a run without one")
assert(op:AddFile(folder .. "/src-one.txt", folder .. "/copy/late.txt") == E_FAIL, "a list changed after its run")

-- A missing source: "ErrorOccured" (handlers by position) reads the error and skips the file.
local failing = newOperator()
write(folder .. "/src-good.txt", "good")
assert(failing:AddFile(folder .. "/src-missing.txt", folder .. "/copy2/missing.txt", 1234) == S_OK)
assert(failing:AddFile(folder .. "/src-good.txt", folder .. "/copy2/good.txt") == S_OK)
local errorSeen, ended
assert(failing:DoOperationAsync({
  function(_, result, cookie) ended = { result, cookie } end,
  nil,
  function(source, cookie)
    errorSeen = pack(source:GetErrorInfo())
    errorSeen.cookie = cookie
    assert(source:SetControl(0) == S_OK)
  end,
}, 8) == S_OK)
assert(lunaris.wait(function() return ended ~= nil end, 30000), "the failing copy never completed")
assert(ended[1] == S_OK and ended[2] == 8, "a skipped file ended the run with " .. tostring(ended[1]))
assert(errorSeen and errorSeen.cookie == 8, "no error was reported")
assert(errorSeen.n == 5 and errorSeen[1] == S_OK and errorSeen[2] == ERROR_FILE_NOT_FOUND, "the error code")
assert(errorSeen[3] == folder .. "/src-missing.txt" and errorSeen[4] == folder .. "/copy2/missing.txt",
       "the paths of the file in error")
assert(errorSeen[5] == 1234, "the size of the file in error")
assert(read(folder .. "/copy2/good.txt") == "good" and read(folder .. "/copy2/missing.txt") == nil)
-- No size matches every file; a size only the file given it.
assert(select(2, failing:GetFileStatus()) == MIXED, "the status of a list with a skipped file")
assert(select(2, failing:GetFileStatus("", "", 1234)) ~= DONE, "the skipped file counted as done")

-- A stop in the middle of five files: the run is held at a collision after
-- the first file; what came before stays, nothing after it starts.
local larger = newOperator()
write(folder .. "/copy3-clash.txt", "old")
listFiles(larger, "copy3", { { "first.bin", BIG } })
write(folder .. "/src-clash.txt", "new")
assert(larger:AddFile(folder .. "/src-clash.txt", folder .. "/copy3-clash.txt") == S_OK)
local afterStop = { { "after1.txt", "1" }, { "after2.txt", "2" }, { "after3.txt", "3" } }
listFiles(larger, "copy3", afterStop)
local clash, stopped
assert(larger:DoOperationAsync({
  ErrorOccured = function(source)
    clash = pack(source:GetErrorInfo())
    assert(source:Stop() == S_OK)
  end,
  Complete = function(_, result) stopped = result end,
}, 0) == S_OK)
assert(lunaris.wait(function() return stopped ~= nil end, 30000), "the stopped copy never completed")
assert(stopped == STOPPED, "a stopped run ended with " .. tostring(stopped))
assert(clash[2] == ERROR_FILE_EXISTS and clash[4] == folder .. "/copy3-clash.txt", "the collision")
assert(clash[5] == 2 ^ 64, "a file listed without a size has all 64 bits set, not " .. tostring(clash[5]))
assert(read(folder .. "/copy3/first.bin") == BIG, "the file before the stop")
assert(read(folder .. "/copy3-clash.txt") == "old", "the stop touched the file it was held at")
for _, file in ipairs(afterStop) do
  assert(read(folder .. "/copy3/" .. file[1]) == nil, file[1] .. " started after the stop")
  assert(select(2, larger:GetFileStatus(nil, folder .. "/copy3/" .. file[1])) == PENDING)
end
assert(select(2, larger:GetFileStatus()) == MIXED)
assert(select(2, larger:GetCompleteFileSize()) == #BIG)

-- No handler runs the list all the same; a value that is no handler runs nothing.
local quiet = newOperator()
listFiles(quiet, "copy4", { { "quiet.txt", "quiet" } })
assert(pack(quiet:DoOperationAsync()).n == 1)
assert(lunaris.wait(function() return select(2, quiet:GetFileStatus()) == DONE end, 30000), "the quiet copy")
assert(lunaris.wait(function() return read(folder .. "/copy4/quiet.txt") == "quiet" end, 30000))
local idle = newOperator()
assert(select("#", idle:DoOperationAsync(42, 1)) == 0, "a number taken for a handler")
-- The list of a run never asked for is still open.
assert(idle:AddFile(folder .. "/src-one.txt", folder .. "/copy5/one.txt") == S_OK)

-- Refused arguments are Lua errors that reach nothing: the list stays empty and open.
local fresh = newOperator()
local refusals = {
  { "AddFile without texts", fresh.AddFile, fresh },
  { "AddFile without a target", fresh.AddFile, fresh, folder .. "/a" },
  { "AddFile with a table for a source", fresh.AddFile, fresh, {}, folder .. "/b" },
  { "AddFile with a size that is no number", fresh.AddFile, fresh, folder .. "/a", folder .. "/b", "big" },
  { "AddFile with a size beyond 64 bits", fresh.AddFile, fresh, folder .. "/a", folder .. "/b", 2 ^ 64 },
  { "RemoveFile without a target", fresh.RemoveFile, fresh, folder .. "/a" },
  { "RemoveFile with nil texts", fresh.RemoveFile, fresh, nil, nil },
  { "SetControl without a value", fresh.SetControl, fresh },
  { "SetControl beyond 32 bits", fresh.SetControl, fresh, 2 ^ 32 },
  { "GetFileStatus with a table for a source", fresh.GetFileStatus, fresh, {} },
  { "GetFileStatus with a size that is no number", fresh.GetFileStatus, fresh, nil, nil, {} },
  { "DoOperationAsync without a cookie", fresh.DoOperationAsync, fresh, function() end },
  { "DoOperationAsync with a text cookie", fresh.DoOperationAsync, fresh, {}, "seven" },
  { "the kernel as an operator", fresh.Stop, T },
  { "an operator as the kernel", T.GetConnectionLimit, fresh },
}
for _, case in ipairs(refusals) do
  -- Up to the method, its receiver and three arguments, nils kept.
  assert(not pcall(unpack(case, 2, 6)), case[1] .. " was accepted")
end
assert(select(2, fresh:GetTotalFileSize()) == 0, "a refused AddFile listed a file")
assert(fresh:AddFile(folder .. "/src-one.txt", folder .. "/copy6/one.txt") == S_OK, "a refused run fixed the list")

-- The property-list class is registered with its methods and collector,
-- though no operation hands one out; it takes no other object.
local listClass = debug.getregistry()["Ombrel.Tessary.TaskPropertyList.Class"]
assert(type(listClass) == "table", "no property-list class")
for _, name in ipairs({ "GetCount", "GetItem", "GetValue" }) do
  assert(type(listClass.__index(nil, name)) == "function", "the property list lacks " .. name)
end
assert(type(listClass.__gc) == "function", "the property list has no collector")
assert(not pcall(listClass.__index(nil, "GetCount"), fresh), "an operator taken for a property list")

op, failing, larger, quiet, idle, fresh, finished, refusals = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
