/*
 * Prints a driver's message only the first time its kind is seen.
 */
#include "shared/say_once.h"

#include <cstdio>

namespace rastel::driver {

void SayOnce::operator()(std::string_view kind, const std::string& text) {
    if (!said_.emplace(kind).second) return;
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), text.c_str());
}

}  // namespace rastel::driver
