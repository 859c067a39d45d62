-- Runs an init.lua's nvim-dap part with a stand-in for nvim-dap and prints what it defined as JSON:
-- {"adapters": {...}, "configurations": {...}}. Usage: lua nvim_dap.lua INIT_LUA
local dap = { adapters = {}, configurations = {} }
package.preload['dap'] = function() return dap end

local function encode(value)
  local kind = type(value)
  if kind == 'string' then
    return '"' .. value:gsub('[%c"\\]', function(c) return string.format('\\u%04x', c:byte()) end) .. '"'
  elseif kind == 'number' or kind == 'boolean' then
    return tostring(value)
  elseif kind == 'table' then
    local parts = {}
    if #value > 0 then
      for _, item in ipairs(value) do parts[#parts + 1] = encode(item) end
      return '[' .. table.concat(parts, ',') .. ']'
    end
    local keys = {}
    for key in pairs(value) do keys[#keys + 1] = key end
    table.sort(keys)
    for _, key in ipairs(keys) do parts[#parts + 1] = encode(key) .. ':' .. encode(value[key]) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  error('cannot show a ' .. kind)
end

dofile(arg[1])
io.write(encode({ adapters = dap.adapters, configurations = dap.configurations }), '\n')
