/*
 * The request record handed to a bus driver library's I2CAccess entry point.
 *
 * Shared by the application and every driver. The layout is a fixed contract:
 * packed, little-endian, six 16-bit words, then the two buffer pointers at the
 * platform's pointer width (20 bytes on a 32-bit build, 28 on a 64-bit one).
 */
#ifndef RASTEL_I2C_REQUEST_H
#define RASTEL_I2C_REQUEST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct TI2CRequest {
    uint16_t Reserved0;    /* always 0 */
    uint16_t BusAddress;   /* 8-bit address with the R/W bit: even to write, odd to read */
    uint16_t ResultCode;   /* 0 on entry; the driver leaves 0 on success, non-zero on failure */
    uint16_t WriteCount;   /* bytes to write; 0 for a pure read */
    uint16_t ReadCount;    /* bytes to read; 0 for a pure write */
    uint16_t Reserved1;    /* always 0 */
    uint8_t *WriteData;    /* bytes to write, NULL when WriteCount is 0 */
    uint8_t *ReadData;     /* receives the bytes read, NULL for a pure write */
} TI2CRequest;
#pragma pack(pop)

/* The driver's single entry point. Its outcome is ResultCode, never a return value. */
typedef void (*I2CAccessFunc)(TI2CRequest *request);
#define RASTEL_I2C_ENTRY_POINT "I2CAccess"

#ifdef __cplusplus
#define RASTEL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define RASTEL_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, Reserved0) == 0, "leading word at 0");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, BusAddress) == 2, "BusAddress at 2");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, ResultCode) == 4, "ResultCode at 4");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, WriteCount) == 6, "WriteCount at 6");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, ReadCount) == 8, "ReadCount at 8");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, Reserved1) == 10, "second word at 10");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, WriteData) == 12, "WriteData at 12");
RASTEL_STATIC_ASSERT(offsetof(TI2CRequest, ReadData) == 12 + sizeof(void *), "ReadData after WriteData");
RASTEL_STATIC_ASSERT(sizeof(TI2CRequest) == 12 + 2 * sizeof(void *), "20 bytes on 32-bit, 28 on 64-bit");

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The I2C request record is little-endian; this platform is not."
#endif

#ifdef __cplusplus
}
#endif

#endif
