// A library that loads but has no I2CAccess.
extern "C" __attribute__((visibility("default"))) int NotTheEntryPoint() { return 0; }
