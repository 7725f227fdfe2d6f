// FormatFreq against the reference that works on the double's complete
// decimal expansion, for any double the input makes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/format_freq.h"
#include "exact_decimal.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rastel::fuzz::Input in(data, size);
    double x = in.Take<double>();
    // Half the inputs near the frequencies the window shows, where a wrong
    // last digit hides best: a band limit plus a scroll position's worth.
    if (in.Take<std::uint8_t>() & 1) {
        const double lows[] = {48.25, 170, 450};
        const double highs[] = {170, 450, 855.25};
        const int band = in.Take<std::uint8_t>() % 3;
        const int position = in.Take<std::uint16_t>() % 10001;
        x = (highs[band] - lows[band]) * (position / 10000.0) + lows[band];
    }
    const std::string got = rastel::FormatFreq(x);
    if (!std::isfinite(x)) {
        if (got != (std::isnan(x) ? "NAN" : (x > 0 ? "INF" : "-INF"))) std::abort();
        return 0;
    }
    if (got != rastel::testing::ReferenceFormatFreq(x)) std::abort();
    return 0;
}
