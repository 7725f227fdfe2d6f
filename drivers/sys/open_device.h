#pragma once
#include <string>

#include "shared/say_once.h"
#include "sys/sys_calls.h"

namespace rastel::driver {

// What a user can do when the device is missing or not theirs, in the
// driver's own words ("is the i2c-dev module loaded? (modprobe i2c-dev)").
struct OpenAdvice {
    std::string missing;
    std::string denied;
};

// Opens the device for reading and writing; on failure says why once, in a
// line a user can act on, and returns -1.
int OpenDevice(const SysCalls& sys, const std::string& path, const OpenAdvice& advice, SayOnce& say);

}  // namespace rastel::driver
