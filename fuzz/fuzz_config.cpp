// Arbitrary ativideo.ini text: every value found is the whole rest of one
// line of the text after its "=", trimmed; never a piece cut from it.
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "fuzz_input.h"

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsRestOfSomeLine(std::string_view text, std::string_view value) {
    while (true) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && Trim(line.substr(equals + 1)) == value) return true;
        if (end == std::string_view::npos) return false;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rastel::fuzz::Input in(data, size);
    // The section and key asked for come first, then the file.
    const std::string section(in.TakeBytes(in.Take<std::uint8_t>() % 16));
    const std::string key(in.TakeBytes(in.Take<std::uint8_t>() % 16));
    const std::string_view text = in.Rest();
    for (const auto& [s, k] : {std::pair<std::string_view, std::string_view>{section, key},
                               {"I2CBusDriver", "I2C"}, {"Simulator", "Stations"}}) {
        if (const auto value = rastel::FindIniValue(text, s, k)) {
            if (value->find('\n') != std::string::npos || !IsRestOfSomeLine(text, *value)) std::abort();
        }
    }
    return 0;
}
