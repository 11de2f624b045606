-- A range of a view's tasks loaded from a script: "ItemLoaded" for each
-- task of the range and then one "Complete"; a range past the end, an
-- empty range, the handler values that start nothing, and the refused
-- arguments.
local folder = assert(arg[1], "usage: view_load_tasks.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_INVALIDARG = 0, 1, -2147024809
local SK_NAME = 1

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(2, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")
local _, tasks = T:GetTaskMgr()
local _, manager = T:GetCategoryMgr()
local categoriesLoaded
assert(manager:LoadInitiallyAsync(function() categoriesLoaded = true end, 0) == S_OK)
assert(lunaris.wait(function() return categoriesLoaded end, 30000), "the categories never loaded")

local _, root = manager:GetRootCategory()
local _, category = root:CreateChild(0)
local _, view = category:CreateView(0)
local _, viewId = view:GetId()
local basics = {}
for i, name in ipairs({ "cherry.bin", "apple.bin", "banana.bin", "date.bin" }) do
  local hr, task = tasks:CreateP2spTask("http://example.com/" .. name, "", folder, name, "")
  assert(hr == S_OK and task:Commit() == S_OK, "CreateP2spTask " .. tostring(hr))
  basics[i] = select(2, task:GetBasic())
end
assert(category:InsertTask(basics) == S_OK)
local sorted
assert(view:SortTaskAsync({ SK_NAME }, function() sorted = true end, 0) == S_OK)
assert(lunaris.wait(function() return sorted end, 30000), "the sort never completed")
-- The script lets its task objects go, so the load finds the tasks as the view holds them.
basics = nil
lunaris.gc()

-- The middle of the view: its second and third tasks, each before the completion.
local items, done = {}, nil
local started = view:LoadTaskAsync(1, 2, false, {
  ItemLoaded = function(source, cookie, task)
    assert(done == nil, "an item after the completion")
    items[#items + 1] = { select(2, source:GetId()), cookie, select(2, task:GetName()) }
  end,
  Complete = function(source, hr, cookie) done = { select(2, source:GetId()), hr, cookie } end,
}, 21)
assert(started >= 0, "LoadTaskAsync " .. tostring(started))
assert(lunaris.wait(function() return done ~= nil end, 30000), "the load never completed")
assert(done[1] == viewId and done[2] == S_OK and done[3] == 21, "the completion of the load")
assert(#items == 2, "items loaded: " .. #items)
local names = {}
for _, item in ipairs(items) do
  assert(item[1] == viewId and item[2] == 21, "an item's source or cookie")
  names[item[3]] = true
end
assert(names["banana.bin"] and names["cherry.bin"], "the range loaded other tasks")

-- The full level, with a function: it hears the completion alone.
local fullDone
assert(view:LoadTaskAsync(0, 4, true, function(_, hr, cookie) fullDone = { hr, cookie } end, 6) >= 0)
assert(lunaris.wait(function() return fullDone ~= nil end, 30000), "the full load never completed")
assert(fullDone[1] == S_OK and fullDone[2] == 6)

-- Past the end nothing is loaded, and the completion comes at once.
local pastEnd
assert(view:LoadTaskAsync(4, 3, false, { Complete = function(_, hr, cookie) pastEnd = { hr, cookie } end }, 4)
       == S_FALSE)
assert(pastEnd and pastEnd[1] == S_OK and pastEnd[2] == 4, "the completion of a range past the end")
local emptyDone
assert(view:LoadTaskAsync(0, 0, false, function() emptyDone = true end, 5) == E_INVALIDARG, "an empty range")
assert(emptyDone == nil, "an empty range completed")
assert(select("#", view:LoadTaskAsync(0, 1, false)) == 1, "a load without handlers")
assert(select("#", view:LoadTaskAsync(0, 1, false, 42, 1)) == 0, "a number taken for a handler")

local refusals = {
  { "no first index", view.LoadTaskAsync, view },
  { "no count", view.LoadTaskAsync, view, 0 },
  { "a text for the first index", view.LoadTaskAsync, view, "first", 1 },
  { "a handler without its cookie", view.LoadTaskAsync, view, 0, 1, false, function() end },
  { "a category as the view", view.LoadTaskAsync, category, 0, 1 },
}
for _, case in ipairs(refusals) do
  -- Up to the method, its receiver and five arguments, nils kept.
  assert(not pcall(unpack(case, 2, 7)), case[1] .. " was accepted")
end

root, category, view, items, refusals = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
