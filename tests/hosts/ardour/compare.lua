-- compare.lua <this folder> <ardour.wav> <command-line.wav>
-- The largest difference between the two ears of both files, sample by sample from the start,
-- in dB relative to the command line's peak; the shorter file counts as silent past its end.
local wav = dofile (arg[1] .. "/wav.lua")
local ardour, reference = wav.read (arg[2]), wav.read (arg[3])
assert (#ardour == 2 and #reference == 2, "not two ears: " .. #ardour .. " and " .. #reference .. " channels")
local peak, difference = 0, 0
for ear = 1, 2 do
    local a, r = ardour[ear], reference[ear]
    for i = 1, math.max (#a, #r) do
        local x, y = a[i] or 0, r[i] or 0
        peak = math.max (peak, math.abs (y))
        difference = math.max (difference, math.abs (x - y))
    end
end
print (string.format ("peak %.6f", peak))
print (string.format ("difference %.1f", difference > 0 and 20 * math.log (difference / peak, 10) or -math.huge))
