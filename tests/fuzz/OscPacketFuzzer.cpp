// libFuzzer harness for reading OSC packets as they arrive from the network. Besides the
// sanitizers' checks, every message handed on must lie inside the packet and carry an address
// of printable ASCII starting with '/'.
#include "processor/OscPacketReader.h"

#include <cstdlib>

namespace
{
struct CheckingHandler : orvalune::OscPacketReader::Handler
{
    const std::uint8_t* begin;
    const std::uint8_t* end;

    void handle (const orvalune::OscPacketReader::Message& message) override
    {
        const auto* address = reinterpret_cast<const std::uint8_t*> (message.address.data());
        if (address < begin || address + message.address.size() > end || message.address.empty() || message.address[0] != '/')
            std::abort();
        for (const char c : message.address)
            if (c <= ' ' || c > '~')
                std::abort();
        // Arguments without data (T, F, N, I) take a type tag each and nothing more.
        if (message.argumentCount < 0 || message.argumentCount > (int) (end - begin))
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    CheckingHandler handler;
    handler.begin = data;
    handler.end = data + size;
    orvalune::OscPacketReader::read (data, size, handler);
    return 0;
}
