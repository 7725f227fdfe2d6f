/*
 * The status byte an FI1216-class tuner answers a one-byte read with: what
 * the program reads and what a driver that plays a tuner must build.
 */
#ifndef RASTEL_TUNER_STATUS_H
#define RASTEL_TUNER_STATUS_H

/* Bit 6: the PLL has locked. */
#define RASTEL_STATUS_LOCK 0x40u
/* Bits 2..0: the AFC window's ADC reading; 2 is the window's centre, 4 and 0
 * its low and high edges (the tuner below or above the carrier). */
#define RASTEL_STATUS_ADC_MASK 0x07u
#define RASTEL_STATUS_ADC_CENTRE 2u

#endif
