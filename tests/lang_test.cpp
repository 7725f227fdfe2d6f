/*
 * Checks how the interface language is chosen. DecideCzechUI picks Czech for countries 420, 421
 * and 42 and for no country (-1), unless the option is exactly "/eng". CountryCodeFromLocale maps
 * a locale's territory to a country code. MessagesLocaleFromEnvironment reads the locale from the
 * environment. EngVer::Decide applies the same choice to an object.
 */
#include "lang/eng_ver.h"

#include <gtest/gtest.h>
#include "scoped_env.h"

namespace rastel {
namespace {

TEST(Language, CzechForCzechSlovakAndNoCountryUnlessEng) {
    const struct {
        int country;
        bool czech;
        // This column is false in every case: "/eng" turns every country to English, while any
        // other option, even "/ENG", leaves the plain choice.
        bool czechWithEng;
    } cases[] = {{420, true, false}, {421, true, false}, {42, true, false}, {-1, true, false}, {1, false, false},
                 {49, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecideCzechUI(c.country, std::nullopt), c.czech) << c.country;
        EXPECT_EQ(DecideCzechUI(c.country, std::string("/eng")), c.czechWithEng) << c.country;
        EXPECT_EQ(DecideCzechUI(c.country, std::string("/ENG")), c.czech) << c.country << ": /ENG is not /eng";
        EXPECT_EQ(DecideCzechUI(c.country, std::string("/debug")), c.czech) << c.country;
    }
    EngVer v;
    v.Decide(420, std::nullopt);
    EXPECT_TRUE(v.CzechUI);
    EXPECT_FALSE(v.IsEnglish());
}

TEST(Language, CountryComesFromTheLocalesTerritory) {
    const struct {
        const char* locale;
        int country;
    } cases[] = {
        {"cs_CZ.UTF-8", 420}, {"sk_SK", 421},         {"cs_CZ@euro", 420}, {"en_GB.UTF-8", 1}, {"de_DE", 1},
        {"", -1},             {"C", -1},              {"POSIX", -1},       {"C.UTF-8", -1},    {"cs", -1},
        {"cs_.UTF-8", -1},    {"en_US.ISO-8859-1", 1},
    };
    // A locale with no territory ("", "C", "cs", "cs_") gives -1, whatever its encoding or
    // modifier; any territory but CZ or SK gives 1.
    for (const auto& c : cases) EXPECT_EQ(CountryCodeFromLocale(c.locale), c.country) << c.locale;
}

TEST(Language, TheFirstNonEmptyOfLcAllLcMessagesAndLang) {
    testing::ScopedEnv env;
    // An empty LC_ALL counts as unset, so LC_MESSAGES is taken before LANG.
    env.Set("LC_ALL", "");
    env.Set("LC_MESSAGES", "sk_SK.UTF-8");
    env.Set("LANG", "en_GB.UTF-8");
    EXPECT_EQ(MessagesLocaleFromEnvironment(), "sk_SK.UTF-8");
    env.Set("LC_ALL", "de_DE");
    EXPECT_EQ(MessagesLocaleFromEnvironment(), "de_DE");
    env.Unset("LC_ALL");
    env.Unset("LC_MESSAGES");
    env.Unset("LANG");
    EXPECT_EQ(MessagesLocaleFromEnvironment(), "");
}

}  // namespace
}  // namespace rastel
