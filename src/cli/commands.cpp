// The table of commands: each is defined in a file of its own.
#include "cli/cli.h"

namespace rastel::cli {

extern const Command kProbe, kTune, kStatus, kStep, kSearch, kSurvey, kSnapshot, kChannels, kTuners, kServe, kListen;

bool TakesNoWords(const Invocation& in, std::string& why) {
    if (in.words.empty()) return true;
    why = std::string(in.command->name) + " takes no arguments";
    return false;
}

std::span<const Command* const> Commands() {
    static const Command* const kTable[] = {&kProbe, &kTune, &kStatus, &kStep, &kSearch, &kSurvey, &kSnapshot, &kListen, &kChannels, &kTuners, &kServe};
    return kTable;
}

}  // namespace rastel::cli
