#pragma once
// survey: its options and what its check makes of them.
#include "cli/cli.h"
#include <chrono>

#include "survey/radio_lists.h"
#include "survey/station_lists.h"

namespace rastel::cli {

// survey --radio: every station of the radio's band with its RDS name.
struct RadioSurveyTask final : Task {
    std::optional<RadioFormat> format;  // --format, --json or -o's name; none: lines for people
    std::optional<std::string> output;  // -o
    std::optional<double> fromMHz;      // --from: put back there at the end
    std::chrono::milliseconds rdsWait{3000};  // --rds-wait, at each station
    int Run(const Invocation& in) const override;
};

struct SurveyTask final : Task {
    int band = 0;                           // 0 (all) or 1..3
    std::optional<SurveyFormat> format;     // --format, --json or -o's name; none: rigctl's lines
    std::optional<std::string> output;      // -o
    std::optional<std::string> thumbnails;  // --thumbnails
    bool needPicture = false;               // --need-picture
    std::optional<double> fromMHz;          // --from
    bool english = true;                    // --lang: the contact sheet's language
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
