/* The station whose RDS the simulated SAA6588 hears: an optional entry point
 * of the simulator beside I2CAccess. With FM stations of its own (a kernel
 * type with FM) the simulator chooses it from the FM frequency tuned at each
 * programming message; this puts one on the air until the next. */
#ifndef RASTEL_SIM_RDS_H
#define RASTEL_SIM_RDS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RastelSimRdsStation {
    uint16_t PI;  /* programme identification */
    uint8_t PTY;  /* programme type, 0..31 (higher bits are dropped) */
    uint8_t TP;   /* traffic programme: 0 or 1 */
    uint8_t TA;   /* traffic announcement: 0 or 1 */
    char PS[9];   /* programme service name: up to 8 characters, NUL-terminated */
    char RT[65];  /* radio text: up to 64 characters, NUL-terminated; empty: none sent */
} RastelSimRdsStation;

/* Puts station on the air from the next block on (NULL: a station without
 * RDS, the chip loses its sync). The block on the air at the change comes
 * garbled, as a receiver hears a change of station. */
typedef void (*RastelSimRdsFunc)(const RastelSimRdsStation *station);
#define RASTEL_SIM_RDS_ENTRY "RastelSimRds"

#ifdef __cplusplus
}
#endif
#endif
