-- A user's private space as a script reaches it: the owner fills it, and
-- every Lua path to a task or a category reaches it while the owner is
-- logged in, and none does once another user is logged in or nobody is.
-- The path reaches the shared category's task all the while.
local folder = assert(arg[1], "usage: private_space.lua FOLDER")
local T = _G["Ombrel.Tessary.Tessary"]
local S_OK, E_ACCESSDENIED = 0, -2147024891
local NO_TAG = 4294967295

local function bytes(hex)
  return (hex:gsub("..", function(pair) return string.char(tonumber(pair, 16)) end))
end
-- The user texts enciphered with the default user-information key.
local ALICE, ID_1001, ID_2002 =
  bytes("222bfcdfc68e5dfe06ab369714e6b478"), bytes("326462a40472c01bdcef3a5c7a952f60"),
  bytes("9b63b13e27604dc2295800f3be1fa202")
local function logIn(name, id, password)
  assert(T:SetUserInfo(name, id, password) == S_OK)
  assert(T:OnLogin(0) == S_OK)
end

assert(T:InitializeInitially(folder) == S_OK)
local ready
assert(T:InitializeAsync(2, function(_, hr) ready = hr end, 0) == S_OK)
assert(lunaris.wait(function() return ready ~= nil end, 30000) and ready == S_OK, "never initialised")
local _, tasks = T:GetTaskMgr()
local _, manager = T:GetCategoryMgr()
local categoriesLoaded, tasksLoaded
assert(manager:LoadInitiallyAsync(function() categoriesLoaded = true end, 0) == S_OK)
assert(lunaris.wait(function() return categoriesLoaded end, 30000), "the categories never loaded")
assert(tasks:LoadInitiallyAsync(function() tasksLoaded = true end, 0) == S_OK)
assert(lunaris.wait(function() return tasksLoaded end, 30000), "the tasks never loaded")

logIn(ALICE, ID_1001, "alice-pw")
local _, root = manager:GetRootCategory()
local _, shared = root:CreateChild(0)
local hr, own = manager:GetCurrentUserCategory()
assert(hr == S_OK, "GetCurrentUserCategory " .. tostring(hr))
local _, inner = own:CreateChild(0)
local _, privateIndex = own:GetIndex()
local _, privateView = own:GetView(0, NO_TAG)
local _, privateViewId = privateView:GetId()
local _, privateId = own:GetId()

local function url(name) return "http://example.com/" .. name end
local ids, held = {}, {}
for _, entry in ipairs({ { shared, "shared.bin" }, { own, "secret.bin" }, { inner, "inner.bin" } }) do
  local created, task = tasks:CreateP2spTask(url(entry[2]), "", folder, entry[2], "")
  assert(created == S_OK and task:Commit() == S_OK, "CreateP2spTask " .. tostring(created))
  local _, basic = task:GetBasic()
  assert(entry[1]:InsertTask({ basic }) == S_OK)
  ids[entry[2]] = select(2, basic:GetId())
  held[entry[2]] = basic
end
local names = {}
for name, id in pairs(ids) do names[id] = name end

-- What each path reaches: the names of the tasks, or "private" for a way in
-- to the private category itself.
local function add(reached, list)
  for _, basic in ipairs(list or {}) do reached[names[select(2, basic:GetId())]] = true end
  return reached
end
local function find()
  local found, done = {}, false
  assert(tasks:FindTaskAsync(0, { url("shared.bin"), url("secret.bin"), url("inner.bin") }, 0, {
    ItemFound = function(_, _, task) found[#found + 1] = select(2, task:GetBasic()) end,
    Complete = function() done = true end,
  }, 1) == S_OK)
  assert(lunaris.wait(function() return done end, 30000), "the find never completed")
  return add({}, found)
end
local function subsetOfNormalView()
  local _, view = manager:GetAggregateCategoryView(0, NO_TAG)
  local _, subset = view:CreateSubsetFilter(0, ".bin")
  local done
  assert(subset:FilterAsync(function() done = true end, 2) == S_OK)
  assert(lunaris.wait(function() return done end, 30000), "the subset never completed")
  local _, listed = subset:EnumTask(0)
  return add({}, select(2, listed:Next(10)))
end
local paths = {
  { "TaskMgr:EnumTask", function() return add({}, select(2, select(2, tasks:EnumTask(0)):Next(10))) end,
    { "secret.bin", "inner.bin" } },
  { "TaskMgr:GetTaskFromId", function()
      local reached = {}
      for name, id in pairs(ids) do
        if tasks:GetTaskFromId(id) == S_OK then reached[name] = true end
      end
      return reached
    end, { "secret.bin", "inner.bin" } },
  { "TaskMgr:LoadTaskAsync of a task held from before", function()
      local reached = {}
      for name, basic in pairs(held) do
        local loaded
        local started = tasks:LoadTaskAsync({ basic }, false, function() loaded = true end, 3)
        if started >= 0 then -- S_FALSE: loaded already, and the handler has run
          assert(lunaris.wait(function() return loaded end, 30000), "the load never completed")
          reached[name] = true
        else
          assert(started == E_ACCESSDENIED, "LoadTaskAsync " .. tostring(started))
        end
      end
      return reached
    end, { "secret.bin", "inner.bin" } },
  { "TaskMgr:FindTaskAsync", find, { "secret.bin", "inner.bin" } },
  { "CategoryMgr:GetCategoryFromId", function()
      return { private = manager:GetCategoryFromId(privateId) == S_OK, ["shared.bin"] = true }
    end, { "private" } },
  { "CategoryMgr:GetCategoryViewFromId", function()
      local got, view = manager:GetCategoryViewFromId(privateViewId)
      local reached = { private = got == S_OK, ["shared.bin"] = true }
      return got == S_OK and add(reached, select(2, view:GetAllTask(false))) or reached
    end, { "private", "secret.bin" } },
  { "Category:GetChild", function()
      return { private = root:GetChild(privateIndex) == S_OK, ["shared.bin"] = root:GetChild(0) == S_OK }
    end, { "private" } },
  { "Category:GetChildCount", function()
      return { private = select(2, root:GetChildCount()) == 2, ["shared.bin"] = true }
    end, { "private" } },
  { "Category:HasTask", function() return { private = root:HasTask(true) == S_OK, ["shared.bin"] = true } end,
    { "private" } },
  { "Category:EnumTask", function() return add({}, select(2, select(2, root:EnumTask(true)):Next(10))) end,
    { "secret.bin" } },
  { "Category:DestroyChild", function()
      return { private = root:DestroyChild(privateIndex) ~= E_ACCESSDENIED, ["shared.bin"] = true }
    end, { "private" } },
  { "Category:MoveChild", function()
      return { private = root:MoveChild({ privateIndex }, privateIndex) ~= E_ACCESSDENIED, ["shared.bin"] = true }
    end, { "private" } },
  { "CategoryViewSubsetFilter:EnumTask", subsetOfNormalView, {} },
}

local function probe(who, owner)
  for _, path in ipairs(paths) do
    local reached = path[2]()
    assert(reached["shared.bin"], who .. ", " .. path[1] .. ": the shared task is out of reach")
    for _, mark in ipairs(path[3]) do
      assert((reached[mark] or false) == owner, who .. ", " .. path[1] .. ": " .. mark)
    end
    if #path[3] == 0 then
      assert(not reached["secret.bin"] and not reached["inner.bin"], who .. ", " .. path[1] .. " spans the private space")
    end
  end
end

probe("the owner", true)
logIn(ID_1001, ID_2002, "bob-pw") -- another user, whose display name is the owner's id
probe("another user", false)
logIn("", "", "")
probe("nobody", false)
logIn(ALICE, ID_1001, "alice-pw")
probe("the owner again", true)
root, shared, own, inner, privateView, held, paths = nil
lunaris.gc()
assert(T:Uninitialize() == S_OK)
lunaris.quit(0)
