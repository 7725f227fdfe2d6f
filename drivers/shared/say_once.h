#pragma once
#include <set>
#include <string>
#include <string_view>

namespace rastel::driver {

// A driver's messages on stderr, each said once however often its cause
// recurs: a tuner that cannot be reached is tried at every status poll.
class SayOnce {
public:
    explicit SayOnce(std::string driverName) : name_(std::move(driverName)) {}
    // Says text, prefixed with the driver's name, unless something of this
    // kind was said already.
    void operator()(std::string_view kind, const std::string& text);

private:
    std::string name_;
    std::set<std::string, std::less<>> said_;
};

}  // namespace rastel::driver
