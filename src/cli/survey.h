#pragma once
// survey: its options and what its check makes of them.
#include "cli/cli.h"
#include "survey/station_lists.h"

namespace rastel::cli {

struct SurveyTask final : Task {
    int band = 0;                           // 0 (all) or 1..3
    std::optional<SurveyFormat> format;     // --format, --json or -o's name; none: rigctl's lines
    std::optional<std::string> output;      // -o
    std::optional<std::string> thumbnails;  // --thumbnails
    bool needPicture = false;               // --need-picture
    std::optional<double> fromMHz;          // --from
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
