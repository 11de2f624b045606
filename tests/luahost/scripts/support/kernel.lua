-- The kernel started for a script: initialised in a folder with the
-- stand-in engine and its stored tasks loaded.
-- local kernel = dofile(FOLDER_OF_THE_SCRIPT .. "/support/kernel.lua")
local kernel = {}
local S_OK = 0

-- Starts `T` in `folder`; the task manager.
function kernel.start(T, folder)
  assert(T:InitializeInitially(folder) == S_OK)
  local ready
  assert(T:InitializeAsync(0, function(_, hr) ready = hr end, 0) == S_OK)
  assert(lunaris.wait(function() return ready ~= nil end, 30000), "never initialised")
  assert(ready == S_OK, "initialisation " .. tostring(ready))
  local _, manager = T:GetTaskMgr()
  local loaded
  assert(manager:LoadInitiallyAsync({ Complete = function(_, hr) loaded = hr end }, 1) == S_OK)
  assert(lunaris.wait(function() return loaded ~= nil end, 30000), "the stored tasks were not loaded")
  assert(loaded == S_OK, "the initial load " .. tostring(loaded))
  return manager
end

return kernel
