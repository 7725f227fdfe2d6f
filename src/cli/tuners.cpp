// tuners: the kernel's tuner types Rastel speaks, and those it refuses.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/cli.h"

namespace rastel::cli {

namespace {

// Builds the QString from pointer and length, so the view needs no terminating NUL.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct TunersTask final : Task {
    int Run(const Invocation& in) const override;
};

// Number order, the kernel's: each type with the standard it is made for and
// whether a TDA9887 sits beside it; each refused one with why.
int TunersTask::Run(const Invocation& in) const {
    // With --quiet nothing is printed at all, not even JSON, and the command still succeeds.
    if (in.quiet) return kDone;
    const auto types = AllTunerTypes();
    const auto refused = RefusedTunerTypes();
    // JSON keeps the two lists apart as "tuners" and "refused" instead of interleaving them as the
    // lines do.
    if (in.json) {
        QJsonArray taken, notTaken;
        for (const TunerType& t : types) {
            taken.append(QJsonObject{{"type", t.Number},
                                     {"name", Text(t.Name)},
                                     {"standard", Text(TvStandardName(DefaultStandard(t)))},
                                     {"tda9887", ParamsFor(t, DefaultStandard(t)).HasTda9887}});
        }
        for (const RefusedTunerType& r : refused) {
            notTaken.append(QJsonObject{{"type", r.Number}, {"name", Text(r.Name)}, {"reason", Text(r.Reason)}});
        }
        PrintJson(QJsonObject{{"tuners", taken}, {"refused", notTaken}});
        return kDone;
    }
    std::size_t t = 0, r = 0;
    while (t < types.size() || r < refused.size()) {
        std::string line;
        // Merges the two lists by number, like a merge step: a tunable type is taken when the
        // refused list is used up or its number is lower, so on equal numbers the refused entry is
        // printed first.
        if (r == refused.size() || (t < types.size() && types[t].Number < refused[r].Number)) {
            const TunerType& type = types[t++];
            std::string standard(TvStandardName(DefaultStandard(type)));
            // Pads the standard to at least six characters; a refused line's "-" plus six spaces
            // has the same width, so names line up in both kinds of line.
            standard.resize(std::max<std::size_t>(standard.size(), 6), ' ');
            // Three spaces after a one-digit number and two after a longer one keep names aligned
            // for numbers up to 99.
            line = std::to_string(type.Number) + (type.Number < 10 ? "   " : "  ") + standard + " " + std::string(type.Name) +
                   (ParamsFor(type, DefaultStandard(type)).HasTda9887 ? ", TDA9887" : "");
        } else {
            const RefusedTunerType& no = refused[r++];
            line = std::to_string(no.Number) + (no.Number < 10 ? "   " : "  ") + "-      " + std::string(no.Name) +
                   ": not tunable, " + std::string(no.Reason);
        }
        Print(line + "\n");
    }
    return kDone;
}

// tuners takes no words and no options of its own.
std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions&, std::string& why) {
    if (!TakesNoWords(in, why)) return nullptr;
    return std::make_unique<TunersTask>();
}

}  // namespace

extern const Command kTuners{"tuners", "", "the kernel's tuner types, for --tuner and Type= in [Tuner]", {}, Check};

}  // namespace rastel::cli
