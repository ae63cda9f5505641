-- WAV files as tables of channels of samples, for the Ardour scripts (Lua 5.3, no libraries).
local wav = {}

-- Writes 32-bit float samples, interleaved.
function wav.write (path, channels, rate)
    local n_channels, length = #channels, #channels[1]
    local frames = {}
    for i = 1, length do
        for c = 1, n_channels do
            frames[#frames + 1] = string.pack ("<f", channels[c][i])
        end
    end
    local data = table.concat (frames)
    local file = assert (io.open (path, "wb"))
    file:write ("RIFF", string.pack ("<I4", 36 + #data), "WAVE",
        "fmt ", string.pack ("<I4I2I2I4I4I2I2", 16, 3, n_channels, rate, rate * n_channels * 4, n_channels * 4, 32),
        "data", string.pack ("<I4", #data), data)
    file:close ()
end

-- Reads 16/24/32-bit integer and 32-bit float samples, plain or extensible format, past any
-- other chunks (Ardour's broadcast-wave export writes a bext chunk first).
function wav.read (path)
    local file = assert (io.open (path, "rb"))
    local bytes = file:read ("a")
    file:close ()
    assert (bytes:sub (1, 4) == "RIFF" and bytes:sub (9, 12) == "WAVE", path .. " is not a WAV file")
    local at, format, n_channels, rate, bits = 13
    while at + 8 <= #bytes do
        local id, size = bytes:sub (at, at + 3), string.unpack ("<I4", bytes, at + 4)
        local body = at + 8
        if id == "fmt " then
            format, n_channels, rate = string.unpack ("<I2I2I4", bytes, body)
            bits = string.unpack ("<I2", bytes, body + 14)
            if format == 0xFFFE then
                format = string.unpack ("<I2", bytes, body + 24)
            end
        elseif id == "data" then
            assert (format, path .. " has its data before its format")
            local width = bits // 8
            local code = format == 3 and "<f" or "<i" .. width
            local scale = format == 3 and 1 or 2.0 ^ (bits - 1)
            local length = math.min (size, #bytes - body + 1) // (n_channels * width)
            local channels = {}
            for c = 1, n_channels do
                local samples, p = {}, body + (c - 1) * width
                for i = 1, length do
                    samples[i] = string.unpack (code, bytes, p) / scale
                    p = p + n_channels * width
                end
                channels[c] = samples
            end
            return channels, rate
        end
        at = body + size + size % 2
    end
    error (path .. " has no data chunk")
end

return wav
