#pragma once
#include <rastel/i2c_request.h>

inline constexpr unsigned char kRecorderReadMarker = 0x5A;

struct RecordedRequest {
    unsigned char raw[sizeof(TI2CRequest)];  // the record as the driver received it
    unsigned char written[64];               // the bytes WriteData pointed to
};

extern "C" {
typedef int (*RecorderCountFunc)();
typedef const RecordedRequest* (*RecorderGetFunc)(int);
typedef void (*RecorderResetFunc)(const unsigned char* answering, int count);
}
