-- The task manager's object is one holder however often it is asked for,
-- its listeners hear the tasks it creates, and its enumerator hands the
-- cached tasks out in tables.
local folder = assert(arg[1], "usage: task_manager.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK = 0

assert(T:InitializeInitially(folder) == S_OK)
local done
assert(T:InitializeAsync(2, function(_, hr) done = hr end, 0) == S_OK)
assert(lunaris.wait(function() return done ~= nil end, 30000) and done == S_OK)

-- The start-up load of an empty folder: no item, then "Complete" with the cookie.
local loaded, items
local _, loader = T:GetTaskMgr()
assert(loader:LoadInitiallyAsync({ ItemLoaded = function() items = (items or 0) + 1 end,
                                   Complete = function(source, hr, ck) loaded = { hr, ck } end }, 77) == S_OK)
assert(lunaris.wait(function() return loaded ~= nil end, 30000), "the load never completed")
assert(loaded[1] == S_OK and loaded[2] == 77 and items == nil)
assert(select("#", loader:LoadInitiallyAsync(42, 1)) == 0, "a number taken for a handler")
loader = nil

local hr1, first = T:GetTaskMgr()
local hr2, second = T:GetTaskMgr()
assert(hr1 == S_OK and hr2 == S_OK and first and second)

-- A listener attached through one object is heard through the other.
local created = {}
local hr3, cookie = first:AttachTaskMgrEvent("TaskCreated", function(source, task)
  created[#created + 1] = select(2, task:GetId())
  assert(select("#", source:EnumTask(0)) == 2, "the source is the task manager")
end)
assert(hr3 == S_OK and cookie)
first, second = nil, nil
collectgarbage("collect")  -- collecting the objects frees no holder
local _, manager = T:GetTaskMgr()

local ids, basics = {}, {}
for i = 1, 2 do
  local hr, task = manager:CreateP2spTask("http://example.com/file" .. i .. ".bin", "", folder, "file" .. i .. ".bin", "")
  assert(hr == S_OK and task, "CreateP2spTask " .. tostring(hr))
  assert(task:Commit() == S_OK)
  assert(select(2, task:GetName()) == "file" .. i .. ".bin")
  local _, basic = task:GetBasic()
  ids[i] = select(2, basic:GetId())
  basics[i] = basic
  assert(select(2, basic:GetStatus()) == 1, "a new task stands by")
end
assert(#created == 2 and created[1] == ids[1] and created[2] == ids[2], "TaskCreated heard " .. #created)
assert(manager:DetachTaskMgrEvent(cookie) == S_OK)

-- Loading given tasks: every element is checked before anything starts.
-- (New tasks are at the main level already: S_FALSE, and the completion comes at once.)
local finished
local started = manager:LoadTaskAsync(basics, false, { Complete = function(_, hr, ck) finished = { hr, ck } end }, 5)
assert(started >= 0, "LoadTaskAsync " .. tostring(started))
assert(lunaris.wait(function() return finished ~= nil end, 30000), "the load never completed")
assert(finished[2] == 5, "the cookie " .. tostring(finished[2]))
assert(not pcall(manager.LoadTaskAsync, manager, basics[1], false, nil, 0), "one object taken for a table")
assert(not pcall(manager.LoadTaskAsync, manager, { basics[1], manager }, false, nil, 0), "a manager taken for a task")
assert(not pcall(manager.LoadTaskAsync, manager, basics, false), "the cookie is required")

-- Next(3) with two tasks: a short table; the next call: nil.
local _, enumerator = manager:EnumTask(0)
local hr4, batch = enumerator:Next(3)
assert(hr4 ~= S_OK and #batch == 2, "first Next " .. tostring(hr4) .. " " .. tostring(batch and #batch))
local seen = {}
for _, task in ipairs(batch) do seen[select(2, task:GetId())] = true end
assert(seen[ids[1]] and seen[ids[2]])
local hr5, none = enumerator:Next(3)
assert(hr5 ~= S_OK and none == nil)
assert(enumerator:Reset() == S_OK)
assert(#select(2, enumerator:Next(1)) == 1)
local hr6, copy = enumerator:Clone()
assert(hr6 == S_OK and #select(2, copy:Next(5)) == 1, "the clone goes on from the same place")
local hr7, refused = enumerator:Next(-1)
assert(hr7 == -2147024809 and refused == nil, "a negative count is refused")

local hr8, found = manager:GetTaskFromId(ids[2])
assert(hr8 == S_OK and select(2, found:GetId()) == ids[2])
assert(not pcall(manager.GetTaskFromId, found, ids[2]), "a task answered a task-manager method")

-- A task's own load: a task already at the level completes during the call
-- (1), reporting task, result and cookie once.
local atOnce = {}
local hr9 = found:LoadAsync(true, function(task, result, ck)
  atOnce[#atOnce + 1] = { select(2, task:GetId()), result, ck }
end, 6)
assert(hr9 == 1 and #atOnce == 1 and atOnce[1][1] == ids[2] and atOnce[1][2] == S_OK and atOnce[1][3] == 6,
       "a loaded task's LoadAsync " .. tostring(hr9) .. " with " .. #atOnce .. " reports")

assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
