// A bus driver for tests: records every request it is handed, byte for byte,
// answers at the addresses it is told to and fills reads with a marker.
#include <rastel/i2c_request.h>

#include <cstring>
#include <vector>

#include "recording_driver.h"

namespace {
std::vector<RecordedRequest> g_requests;
unsigned char g_answering[256] = {};
}  // namespace

extern "C" __attribute__((visibility("default"))) void I2CAccess(TI2CRequest* r) {
    RecordedRequest rec{};
    std::memcpy(rec.raw, r, sizeof(TI2CRequest));
    for (unsigned i = 0; r->WriteData && i < r->WriteCount && i < sizeof rec.written; ++i) rec.written[i] = r->WriteData[i];
    g_requests.push_back(rec);
    if (!g_answering[r->BusAddress & 0xFE]) {
        r->ResultCode = 7;
        return;
    }
    for (unsigned i = 0; r->ReadData && i < r->ReadCount; ++i) r->ReadData[i] = kRecorderReadMarker;
}

extern "C" __attribute__((visibility("default"))) int RecorderCount() { return static_cast<int>(g_requests.size()); }

extern "C" __attribute__((visibility("default"))) const RecordedRequest* RecorderGet(int i) {
    return i >= 0 && i < static_cast<int>(g_requests.size()) ? &g_requests[i] : nullptr;
}

extern "C" __attribute__((visibility("default"))) void RecorderReset(const unsigned char* answering, int count) {
    g_requests.clear();
    std::memset(g_answering, 0, sizeof g_answering);
    for (int i = 0; i < count; ++i) g_answering[answering[i]] = 1;
}
