-- Whole-file writes and reads for the scripts:
-- local files = dofile(FOLDER_OF_THE_SCRIPT .. "/support/files.lua")
local files = {}

function files.write(path, bytes)
  local file = assert(io.open(path, "wb"))
  file:write(bytes)
  file:close()
end

-- nil when there is no such file.
function files.read(path)
  local file = io.open(path, "rb")
  if not file then return nil end
  local bytes = file:read("*a")
  file:close()
  return bytes
end

return files
