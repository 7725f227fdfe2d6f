/* What the simulated tuner's card would show: an optional entry point of the
 * simulator beside I2CAccess, for the simulated picture. */
#ifndef RASTEL_SIM_TUNING_H
#define RASTEL_SIM_TUNING_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets *tunedMHz to the picture carrier the last programming message tunes
 * to (0 while none was sent), copies up to capacity of the carriers of the
 * stations that show a picture (MHz; not those marked "nopicture") and
 * returns how many there are. Call it from the thread
 * that makes the transfers. */
typedef size_t (*RastelSimTuningFunc)(double *tunedMHz, double *carriersMHz, size_t capacity);
#define RASTEL_SIM_TUNING_ENTRY "RastelSimTuning"

#ifdef __cplusplus
}
#endif
#endif
