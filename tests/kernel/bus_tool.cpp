// Transfers through a bus driver, as Rastel makes them, from the command line:
// the kernel tests use it where the window would stop at a box.
//
//   rastel_bus_tool DRIVER [w ADDRESS BYTE...] [r ADDRESS COUNT] ...
//   rastel_bus_tool librastel-i2cdev.so w C0 00 w C0 0D 0E 8E 91 r C1 1
//
// One line per transfer: "W C0 [0D 0E 8E 91] ok", "R C1 [42] ok", or "... fail".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bus/i2cdll32.h"

namespace {

bool Hex(const char* text, unsigned& value) {
    char* end = nullptr;
    value = static_cast<unsigned>(std::strtoul(text, &end, 16));
    return end && *end == '\0' && end != text && value <= 0xFF;
}

int Usage() {
    std::fputs("usage: rastel_bus_tool DRIVER [w ADDRESS BYTE...] [r ADDRESS COUNT] ...\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    rastel::I2cdll32 bus;
    if (!bus.OpenI2CBus(argv[1])) {
        std::fprintf(stderr, "rastel_bus_tool: cannot load %s\n", argv[1]);
        return 2;
    }
    int failed = 0;
    for (int i = 2; i < argc;) {
        const std::string op = argv[i++];
        unsigned address = 0;
        if ((op != "w" && op != "r") || i >= argc || !Hex(argv[i++], address)) return Usage();
        std::vector<std::uint8_t> bytes;
        bool fail = false;
        std::string shown;
        if (op == "w") {
            for (unsigned b = 0; i < argc && Hex(argv[i], b); ++i) bytes.push_back(static_cast<std::uint8_t>(b));
            fail = bus.I2CWrite(static_cast<std::uint8_t>(address), bytes);
        } else {
            if (i >= argc) return Usage();
            const int count = std::atoi(argv[i++]);
            if (count < 1 || count > 256) return Usage();
            bytes.resize(static_cast<std::size_t>(count));
            fail = bus.I2CWriteRead(static_cast<std::uint8_t>(address), {}, bytes.data(), static_cast<std::uint16_t>(count));
        }
        for (std::uint8_t b : bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", b);
            if (!shown.empty()) shown += ' ';
            shown += hex;
        }
        std::printf("%s %02X [%s] %s\n", op == "w" ? "W" : "R", address, shown.c_str(), fail ? "fail" : "ok");
        failed += fail;
    }
    bus.CloseI2CBus();
    return failed ? 3 : 0;
}
