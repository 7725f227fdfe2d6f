// The bus driver for real hardware: the kernel's i2c-dev interface.
#include <rastel/i2c_request.h>

#include "i2cdev/i2cdev_bus.h"

namespace {
// Lives as long as the library is loaded; its destructor closes the device
// when the program unloads the driver.
rastel::i2cdev::I2cDevBus& Bus() {
    static rastel::i2cdev::I2cDevBus bus(rastel::i2cdev::RealSysCalls(), rastel::i2cdev::LoadSettings());
    return bus;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void I2CAccess(TI2CRequest* request) {
    if (request) Bus().Access(*request);
}
