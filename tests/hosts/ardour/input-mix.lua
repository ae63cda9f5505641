-- input-mix.lua <this folder> <output.wav> <channels> <rate>
-- A mix whose channels can be told apart in the render: each has a click pair and a noise burst
-- at times of its own, so a channel routed to the wrong speaker or dropped changes the ears.
-- The last half second is silent, so the renderer's tail ends inside the file. The noise comes
-- from a fixed integer generator, so the file is the same on every machine.
local wav = dofile (arg[1] .. "/wav.lua")
local n_channels, rate = tonumber (arg[3]), tonumber (arg[4])
local length = rate * 3 // 2
local burst_length = rate // 40

local state = 12345
local function noise ()
    state = (state * 1103515245 + 12345) % 2147483648
    return state / 1073741824 - 1
end

local channels = {}
for c = 1, n_channels do
    local samples = {}
    for i = 1, length do samples[i] = 0.0 end
    local click = rate // 25 + c * rate // 32
    samples[1 + click] = 0.5
    samples[1 + click + 7] = -0.25
    local burst = rate * 2 // 5 + c * rate // 20
    for i = 0, burst_length - 1 do
        samples[1 + burst + i] = 0.2 * noise () * math.sin (math.pi * i / burst_length) ^ 2
    end
    channels[c] = samples
end
assert ((n_channels + 1) * rate // 20 + rate * 2 // 5 + burst_length < length - rate // 2, "the mix runs into its silent end")
wav.write (arg[2], channels, rate)
