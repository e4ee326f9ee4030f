-- 200 distinct terminals polling the status, each with its own identification headers.
local n = 0
request = function()
  n = n + 1
  local i = n % 200
  local headers = {
    ["nome"] = "Caixa " .. i,
    ["nomeloja"] = "Loja " .. (i % 5),
    ["mac"] = string.format("02:00:00:00:%02x:%02x", math.floor(i / 256), i % 256),
    ["versaofirmware"] = "1.2.3",
  }
  return wrk.format("GET", wrk.path, headers)
end
