-- The category tree and its views driven from a script: children built,
-- named, moved and found; tasks moved into a category and listed, sorted,
-- moved and selected in its view; the swapped argument orders of the
-- creation methods; and the refusals of wrong receivers and arguments.
local folder = assert(arg[1], "usage: category_tree.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, S_FALSE, E_INVALIDARG = 0, 1, -2147024809
local SK_NAME = 1

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(0, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK)
local _, tasks = T:GetTaskMgr()
local _, manager = T:GetCategoryMgr()

local loaded
assert(manager:LoadInitiallyAsync({ Complete = function(source, hr, cookie) loaded = { source, hr, cookie } end }, 3)
       == S_OK)
assert(lunaris.wait(function() return loaded ~= nil end, 30000), "the category load never completed")
assert(loaded[2] == S_OK and loaded[3] == 3 and select(2, loaded[1]:GetRootCategory()), "the load's completion")
assert(select("#", manager:LoadInitiallyAsync(42, 1)) == 0, "a number taken for a handler")

-- Two listeners on the category sink; the sink hears a rename until the last one goes.
local heard = 0
local _, first = manager:AttachCategoryEvent("NameChanged", function() heard = heard + 1 end)
local _, second = manager:AttachCategoryEvent("NameChanged", function() heard = heard + 1 end)
assert(first and second and first ~= second)
assert(select("#", manager:AttachCategoryEvent("NoSuchEvent", print)) == 0, "an unknown event attached")

local _, root = manager:GetRootCategory()
local _, rootId = root:GetId()
local hr, music = root:CreateChild(0)
assert(hr == S_OK and music, "CreateChild " .. tostring(hr))
local nameHr, unnamed = music:GetName()
assert(nameHr == S_OK and unnamed == "", "an unnamed category gives the empty string")
assert(music:SetName("Music") == S_OK and select(2, music:GetName()) == "Music")
assert(heard == 2, "both listeners hear the rename, heard " .. heard)
assert(manager:DetachCategoryEvent(first) == S_OK)
assert(music:SetName("Songs") == S_OK and heard == 3, "the sink stays while one listener is left")
assert(manager:DetachCategoryEvent(second) == S_OK)
assert(select("#", manager:DetachCategoryEvent(second)) == 0, "a cookie detached twice")
assert(music:SetName("Music") == S_OK and heard == 3, "a detached sink still hears")

assert(music:SetDefaultPath(folder .. "/music") == S_OK and select(2, music:GetDefaultPath()) == folder .. "/music")
-- The second password keeps its zero bytes.
assert(music:SetPasswordV2("a\0b\0") == S_OK)
local passwordHr, password = music:GetPasswordV2()
assert(passwordHr == S_OK and password == "a\0b\0", "the password's bytes came back changed")
assert(music:SetScheduleStrategy(0, 2, 30) == S_OK)
local strategy = { music:GetScheduleStrategy() }
assert(#strategy == 4 and strategy[1] == S_OK and strategy[3] == 2 and strategy[4] == 30, "the schedule strategy")

local _, films = root:CreateChild(1)
assert(films:SetName("Films") == S_OK)
assert(select(2, root:GetChildCount()) == 2)
assert(select(2, select(2, films:GetParent()):GetId()) == rootId)
local _, musicId = music:GetId()
assert(select(2, select(2, manager:GetCategoryFromId(musicId)):GetName()) == "Music")
-- The root's all-ones id is read as the unsigned id it is.
local rootHr, rootAgain = manager:GetCategoryFromId(4294967295)
assert(rootHr == S_OK and select(2, rootAgain:GetId()) == rootId, "the root by its id " .. tostring(rootHr))
assert(select(2, select(2, manager:FindCategory("Films")):GetIndex()) == 1)
-- Moving the second child to the front.
assert(root:MoveChild({ 1 }, 0) == S_OK)
assert(select(2, select(2, root:GetChild(0)):GetName()) == "Films", "MoveChild left the order")
local _, children = root:EnumChild()
local _, listed = children:Next(5)
assert(#listed == 2 and select(2, listed[2]:GetId()) == musicId, "the enumerator lists the new order")
assert(not pcall(root.MoveChild, root, 1, 0), "an index taken for a table of indexes")

-- A view is created with its name before its description; the interface
-- takes them the other way round.
local _, tag = music:AssignCategoryViewTagValue()
local namedHr, named = music:CreateView(0, tag, "All music", "every song")
assert(namedHr == S_OK and named, "CreateView " .. tostring(namedHr))
assert(select(2, named:GetName()) == "All music" and select(2, named:GetDescription()) == "every song")
local _, view = music:CreateView(0)
assert(select(2, view:GetTagValue()) == -1, "no tag is all ones")
assert(select("#", view:GetName()) == 1, "an unnamed view gives the result code alone")
assert(select(2, select(2, music:GetView(0, tag)):GetId()) == select(2, named:GetId()))
local _, views = music:EnumView()
local _, viewList = views:Next(10)
local listedIds = {}
for _, listedView in ipairs(viewList) do listedIds[select(2, listedView:GetId())] = true end
assert(listedIds[select(2, named:GetId())] and listedIds[select(2, view:GetId())], "EnumView left a view out")

-- Tasks moved into the category appear in its view, in the order it sorts them.
local names = { "cherry.bin", "apple.bin", "banana.bin" }
local basics = {}
for i, name in ipairs(names) do
  local createHr, task = tasks:CreateP2spTask("http://example.com/" .. name, "", folder, name, "")
  assert(createHr == S_OK and task:Commit() == S_OK)
  basics[i] = select(2, task:GetBasic())
end
assert(not pcall(music.InsertTask, music, { basics[1], films }), "a category taken for a task")
assert(select(2, view:GetTaskCount()) == 0, "a refused insert moved a task")
assert(music:InsertTask(basics) == S_OK)
assert(music:HasTask(false) == S_OK and films:HasTask(false) == S_FALSE)
assert(select(2, view:GetTaskCount()) == 3)
assert(#select(2, music:GetAllTask(false)) == 3 and #select(2, view:GetAllTask(false)) == 3)
local _, inCategory = music:EnumTask(false)
assert(#select(2, inCategory:Next(10)) == 3)

local function namesInView()
  local seen = {}
  for i = 0, select(2, view:GetTaskCount()) - 1 do
    seen[#seen + 1] = select(2, select(2, select(2, view:GetTask(i)):GetTask()):GetName())
  end
  return table.concat(seen, ",")
end

local sorted
assert(view:SortTaskAsync({ SK_NAME }, function(source, sortHr, cookie) sorted = { sortHr, cookie } end, 11) == S_OK)
assert(lunaris.wait(function() return sorted ~= nil end, 30000), "the sort never completed")
assert(sorted[1] == S_OK and sorted[2] == 11)
assert(namesInView() == "apple.bin,banana.bin,cherry.bin", "sorted " .. namesInView())
local keysHr, keys = view:GetTaskSortProperty()
assert(keysHr == S_OK and #keys == 1 and keys[1] == SK_NAME)
assert(not pcall(view.SortTaskAsync, view, SK_NAME), "a key taken for a table of keys")

assert(view:MoveTask({ 2 }, 0) >= 0)
assert(namesInView() == "cherry.bin,apple.bin,banana.bin", "moved " .. namesInView())
local indexHr, index = view:GetTaskIndex(basics[3])
assert(indexHr == S_OK and index == 2, "banana's index " .. tostring(index))


-- Selection: a table of indexes, every index as -1, and a bare index refused.
assert(view:SelectTask(1, { 1 }) == S_OK)
assert(view:IsTaskSelected(1) == S_OK and view:IsTaskSelected(0) == S_FALSE)
local selectedHr, selected = view:GetTaskSelected()
assert(selectedHr == S_OK and #selected == 1 and selected[1] == 1)
assert(view:SelectTask(0, -1) == S_OK and select(2, view:GetSelectedTaskCount()) == 3)
assert(view:SelectTask(2, 4294967295) == S_OK and select(2, view:GetSelectedTaskCount()) == 0)
local noneHr, none = view:GetTaskSelected()
assert(noneHr == S_FALSE and none == nil and select("#", view:GetTaskSelected()) == 2)
assert(view:SelectTask(0, 5) == E_INVALIDARG, "a bare index taken as a selection")

-- Aggregate views of the manager: name before description as well.
local _, aggregateTag = manager:AssignAggregateCategoryViewTagValue()
assert(manager:CreateAggregateCategoryView(0, aggregateTag, "Every\0thing", "all tasks") == S_OK)
local _, aggregate = manager:GetAggregateCategoryView(0, aggregateTag)
assert(select(2, aggregate:GetName()) == "Every\0thing" and select(2, aggregate:GetDescription()) == "all tasks")
assert(manager:SetCurrentCategoryView(view) == S_OK)
assert(select(2, select(2, manager:GetCurrentCategoryView()):GetId()) == select(2, view:GetId()))
assert(manager:SetCurrentCategoryView(nil) == S_OK)

-- The necessary view types: scripts name the category types first.
assert(manager:SetNecessaryCategoryViewType({ 0, 2 }, { 3 }) == S_OK)
local typesHr, categoryTypes, aggregateTypes = manager:GetNecessaryCategoryViewType()
assert(typesHr == S_OK and #categoryTypes == 2 and categoryTypes[2] == 2 and aggregateTypes[1] == 3)
assert(manager:SetNecessaryCategoryViewType({ 1 }, {}) == S_OK)
local emptyHr, oneType, noTypes = manager:GetNecessaryCategoryViewType()
assert(emptyHr == S_OK and oneType[1] == 1 and noTypes == nil)
assert(manager:ReleaseNecessaryCategoryViewTypeData(0, {}) == E_INVALIDARG)
assert(manager:ReleaseNecessaryCategoryViewTypeData({}, {}) == S_OK)

-- Wrong receivers: each class refuses the others' objects.
local refusals = {
  { view.GetTaskCount, music }, { music.GetName, view }, { manager.GetRootCategory, music },
  { view.GetTaskIndex, view, music }, { manager.SetCurrentCategoryView, manager, music },
  { music.CreateChild, music, "first" },
}
for i, case in ipairs(refusals) do
  assert(not pcall(unpack(case)), "refusal " .. i .. " was accepted")
end

assert(root:DestroyChild(0) == S_OK and select(2, root:GetChildCount()) == 1)
assert(select(2, films:GetName()) == "Films", "a destroyed category's object still answers")

-- Every object goes back before the kernel stops.
root, music, films, view, named, views, viewList, children, listed, aggregate, inCategory = nil
basics, loaded, refusals = nil, nil, nil
collectgarbage("collect")
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
