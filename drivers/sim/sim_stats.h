/* Counters the simulated tuner keeps, for benchmarks and tests. */
#ifndef RASTEL_SIM_STATS_H
#define RASTEL_SIM_STATS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RastelSimCounters {
    uint64_t Writes;       /* write requests, failed ones included */
    uint64_t Reads;        /* read requests, failed ones included */
    uint64_t BusNanos;     /* time the emulated bus clock spent on all transfers */
    uint16_t Divider;      /* last programmed divider N */
    uint8_t Control;       /* last control byte CB */
    uint8_t BandSwitch;    /* last band byte BB */
    uint8_t HasDivider;    /* non-zero once a divider was received */
} RastelSimCounters;

/* Copies the counters; if reset is non-zero, zeroes them afterwards. */
typedef void (*RastelSimStatsFunc)(RastelSimCounters *out, int reset);
#define RASTEL_SIM_STATS_ENTRY "RastelSimStats"

#ifdef __cplusplus
}
#endif
#endif
