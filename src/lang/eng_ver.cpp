/*
 * Decides the interface language at start-up. The locale the environment names yields a
 * telephone-style country code, and that code, unless the first argument is "/eng", selects Czech
 * or English.
 */
#include "lang/eng_ver.h"

#include <cstdlib>

namespace rastel {

int CountryCodeFromLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = locale.find_first_of(".@");
    // With no codeset or modifier, find_first_of gives npos and substr keeps the whole name.
    // "cs_CZ.UTF-8" leaves "cs_CZ" and territory "CZ"; "cs_" leaves an empty territory and gives
    // -1.
    const std::string base = locale.substr(0, end);
    const std::size_t underscore = base.find('_');
    if (underscore == std::string::npos) return kNoCountry;
    const std::string territory = base.substr(underscore + 1);
    if (territory.empty()) return kNoCountry;
    // Territories compare case-sensitively, so "cz" gives 1, not 420.
    if (territory == "CZ") return 420;
    if (territory == "SK") return 421;
    return 1;  // a country, and not one of the Czech-speaking ones
}

std::string MessagesLocaleFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

bool DecideCzechUI(int countryCode, const std::optional<std::string>& firstArgument) {
    bool czech = countryCode == -1 || countryCode == 42 || countryCode == 420 || countryCode == 421;
    if (firstArgument && *firstArgument == "/eng") czech = false;
    return czech;
}

}  // namespace rastel
