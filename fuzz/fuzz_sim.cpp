// Arbitrary request records into the simulated tuner. The buffers are exactly
// as long as the record's counts say, so AddressSanitizer sees any access
// outside them; the answer must follow the README's rules.
#include <rastel/i2c_request.h>

#include <cstdlib>
#include <vector>

#include "fuzz_input.h"

extern "C" void I2CAccess(TI2CRequest* request);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rastel::fuzz::Input in(data, size);
    while (in.Left() > 0) {
        const auto flags = in.Take<std::uint8_t>();
        TI2CRequest r{};
        r.BusAddress = (flags & 0x80) ? in.Take<std::uint16_t>() : in.Take<std::uint8_t>();
        r.WriteCount = in.Take<std::uint8_t>() % 9;
        r.ReadCount = in.Take<std::uint8_t>() % 8;  // the RDS decoder is read six bytes at a time
        if (flags & 0x40) r.WriteCount = in.Take<std::uint16_t>();  // any count, with a buffer that size
        const std::string_view bytes = in.TakeBytes(r.WriteCount);
        std::vector<std::uint8_t> write(bytes.begin(), bytes.end());
        write.resize(r.WriteCount);
        std::vector<std::uint8_t> read(r.ReadCount, 0xEE);
        r.WriteData = (flags & 1) || write.empty() ? nullptr : write.data();
        r.ReadData = (flags & 2) || read.empty() ? nullptr : read.data();

        I2CAccess(&r);

        const bool writes = r.WriteCount > 0, reads = r.ReadCount > 0;
        const bool malformed = (!writes && !reads) || (writes && !r.WriteData) || (reads && !r.ReadData) ||
                               ((r.BusAddress & 1) && writes);
        // The tuner at C0 and the SAA6588 RDS decoder at 22 answer; nothing else.
        const bool tuner = r.BusAddress <= 0xFF && (r.BusAddress & 0xFE) == 0xC0;
        const bool rds = r.BusAddress <= 0xFF && (r.BusAddress & 0xFE) == 0x22;
        if (malformed && r.ResultCode != 3) std::abort();
        if (!malformed && !tuner && !rds && r.ResultCode != 1) std::abort();
        if (!malformed && (tuner || rds) && r.ResultCode != 0) std::abort();
        if (r.ResultCode == 0 && reads && rds && read.size() >= 6) {
            if (read[0] & 0x0C) std::abort();  // the status byte: block number, sync, error bits
            if (!(read[0] & 0x10) && (read[0] | read[1] | read[2]) != 0) std::abort();  // no sync, no block
            for (std::size_t i = 6; i < read.size(); ++i) {
                if (read[i] != 0xFF) std::abort();
            }
        }
        if (r.ResultCode == 0 && reads && tuner) {
            for (std::uint8_t b : read) {
                if (b & ~0x47) std::abort();  // only the lock flag and the ADC
                if ((b & 0x07) > 4) std::abort();  // the model reads 0..4
                if (b != read[0]) std::abort();
            }
        }
        if (r.ResultCode != 0 && r.ReadData) {
            for (std::uint8_t b : read) {
                if (b != 0xEE) std::abort();  // a failed read leaves the buffer alone
            }
        }
    }
    return 0;
}
