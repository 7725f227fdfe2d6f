#pragma once
#include <optional>
#include <string>

namespace rastel {

inline constexpr int kNoCountry = -1;

// The telephone-style country code of a locale name such as "cs_CZ.UTF-8":
// CZ gives 420, SK 421, any other territory a code that is not Czech, and a
// locale with no territory ("C", "POSIX", "C.UTF-8", "cs") gives -1.
int CountryCodeFromLocale(const std::string& locale);

// The first non-empty of LC_ALL, LC_MESSAGES and LANG.
std::string MessagesLocaleFromEnvironment();

// Czech for 420, 421, the old 42 and no country at all, unless the first
// argument is exactly "/eng".
bool DecideCzechUI(int countryCode, const std::optional<std::string>& firstArgument);

// The interface language, decided once at start-up.
class EngVer {
public:
    void Decide(int countryCode, const std::optional<std::string>& firstArgument) {
        CzechUI = DecideCzechUI(countryCode, firstArgument);
    }
    bool IsEnglish() const { return !CzechUI; }

    bool CzechUI = false;
};

}  // namespace rastel
