-- Votes from 20 terminals of 2 shops over 500 products, with their identification headers; one
-- terminal in five votes badly, so the alert's windows both hold and fire. For
-- bench/servidor/comparar.sh (the status script's counterpart for the vote route).
local n = 0
request = function()
  n = n + 1
  local t = n % 20
  local nota = (t % 5 == 0) and (1 + n % 2) or (1 + n % 5)
  local headers = {
    ["terminal"] = "Caixa " .. t,
    ["nome"] = "Caixa " .. t,
    ["nomeloja"] = "Loja " .. (t % 2),
    ["mac"] = string.format("02:00:00:00:00:%02x", t),
  }
  return wrk.format("GET", string.format("/satisfacao/%d/%d", 7891000100000 + n % 500, nota), headers)
end
