/*
 * Drives a tuner chip over I2C: it computes the four programming bytes from a frequency, finds the
 * tuner and its optional TDA9887 demodulator on the bus, and sends startup, television and
 * programming messages. DividerFor, ProgrammingBytes and ProgrammingMessage compute bytes without
 * touching the bus; Tuner sends them through bus_ and reports failures through dialogs_ or the
 * say_ callback. Tuner keeps state between calls: DevicePort from Probe, the last divider, the
 * demodulator's address and last sent bytes, and whether its warning was given. Probe must set
 * DevicePort before writes and reads use it; UseType and SetStandard clear the cached state they
 * make stale.
 */
#include "tuner/tuner.h"

#include <limits>

#include "common/sys.h"
#include "lang/messages.h"

namespace rastel {

#if !(defined(__x86_64__) || defined(__i386__))
#error "The tuner divider must be computed in x87 80-bit extended precision; port DividerFor to this CPU first."
#endif
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format (64-bit significand)");

namespace {

// Added to the requested frequency before scaling, so the divider programs the oscillator that far
// above it.
constexpr long double kIntermediateFrequency = 38.9L;

std::uint8_t RatioBits(int ratioIndex) {
    switch (ratioIndex) {
        case 0: return 0x04;  // 50 kHz
        case 1: return 0x02;  // 31.25 kHz
        default: return 0x06;  // 62.5 kHz, also when nothing is selected
    }
}

std::uint8_t BandByte(std::uint8_t band) {
    switch (band) {
        case 1: return 0xA1;
        case 2: return 0x91;
        default: return 0x03;
    }
}

}  // namespace

// Example: 175.25 MHz at 16 steps per MHz is (175.25 + 38.9) × 16 = 3426.4, truncated to 3426; the
// mask keeps 15 bits, so the result is at most 0x7FFF.
std::uint16_t DividerFor(double mhz, double stepsPerMHz) {
    // volatile keeps each intermediate in its own rounded extended value: the
    // sum rounded, then the product rounded, then cut. Fused or kept in wider
    // registers, the two roundings would move some dividers by one step.
    volatile long double sum = static_cast<long double>(mhz) + kIntermediateFrequency;
    volatile long double product = sum * static_cast<long double>(stepsPerMHz);
    const long double p = product;
    if (!(p > -9.2e18L && p < 9.2e18L)) return 0;  // NaN or absurd input: no undefined conversion
    const long long whole = static_cast<long long>(p);  // truncation toward zero
    return static_cast<std::uint16_t>(whole & 0x7FFF);
}

std::array<std::uint8_t, 4> ProgrammingBytes(double mhz, const TuneSettings& s) {
    const std::uint16_t n = DividerFor(mhz, s.StepsPerMHz);
    // 0x88 plus the ratio bits: index 0 gives 0x8C; fast tuning adds 0x40 and a disabled PLL adds
    // 0x01.
    std::uint8_t control = 0x88 | RatioBits(s.RatioIndex);
    if (s.FastTuning) control |= 0x40;
    if (s.PllDisabled) control |= 0x01;
    // Divider high byte with its top bit cleared, divider low byte, control, band.
    return {static_cast<std::uint8_t>((n >> 8) & 0x7F), static_cast<std::uint8_t>(n & 0xFF), control,
            BandByte(s.Band)};
}

std::optional<std::array<std::uint8_t, 4>> ProgrammingMessage(double mhz, double lastFreq,
                                                              const TuneSettings& settings) {
    const auto b = ProgrammingBytes(mhz, settings);
    // Tuning upward sends the divider first, downward the control and band bytes first; the same
    // frequency sends nothing, and SendProgramming then reports no failure.
    if (mhz > lastFreq) return b;
    if (mhz < lastFreq) return std::array<std::uint8_t, 4>{b[2], b[3], b[0], b[1]};
    return std::nullopt;
}

void Tuner::UseType(const TunerType* type, TvStandard standard) {
    type_ = type;
    standard_ = standard;
    // A new type starts with no last divider and forgets the demodulator's address and sent bytes,
    // so Probe must find the demodulator again; its warning may then be given again.
    lastDivider_.reset();
    tdaAddress_.reset();
    tdaSent_.reset();
    tdaSaid_ = false;
}

void Tuner::SetStandard(TvStandard standard) {
    if (standard == standard_) return;
    standard_ = standard;
    // Forgets the sent demodulator bytes so the next SendTelevision writes the new standard's
    // bytes even if they match the old ones.
    tdaSent_.reset();
}

void Tuner::Say(Severity severity, const std::string& text) {
    if (say_) say_(severity, text);
}

std::optional<std::uint8_t> Tuner::Probe() {
    static constexpr std::uint8_t kProbeByte[] = {0x00};
    std::optional<std::uint8_t> found;
    for (std::uint8_t address : kProbeOrder) {
        // I2CWrite returns true on failure; the first address in kProbeOrder that accepts a single
        // zero byte becomes DevicePort.
        const bool failed = bus_.I2CWrite(address, kProbeByte);
        if (!failed) {
            DevicePort = address;
            found = address;
            break;
        }
    }
    // Without an answering tuner or a known type there is nothing to choose the demodulator search
    // by.
    if (!found || !type_) return found;

    tdaAddress_.reset();
    tdaSent_.reset();
    if (ParamsFor(*type_, standard_).HasTda9887) {
        for (std::uint8_t address : kTda9887Addresses) {
            if (!bus_.I2CWrite(address, kProbeByte)) {
                tdaAddress_ = address;
                break;
            }
        }
        // The warning is given once until UseType clears tdaSaid_, however often Probe runs.
        if (!tdaAddress_ && !tdaSaid_) {
            tdaSaid_ = true;
            Say(Severity::Warning, "no TDA9887 answered at 0x" + ByteToHex(kTda9887Addresses[0]) + " or 0x" +
                                       ByteToHex(kTda9887Addresses[1]) + ": the " + std::string(type_->Name) +
                                       " has its IF demodulator there, and without it there is no picture or sound");
        }
    }
    return found;
}

bool Tuner::SendStartupWrites() {
    if (!type_) return false;
    for (const I2cWrite& w : StartupWrites(*type_, DevicePort)) {
        // Stops at the first failed write and returns true; Write has already shown the error.
        if (Write(w.Address, w.Bytes)) return true;
    }
    return false;
}

bool Tuner::Write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    const bool failed = bus_.I2CWrite(address, bytes);
    if (failed) {
        // The FI1216's own message keeps the text it always had.
        dialogs_.ShowError(bytes.size() == 4 ? text::kWriteErrorPrefix + ByteToHex(address)
                                             : "error writing " + std::to_string(bytes.size()) + " bytes to port 0x" +
                                                   ByteToHex(address));
    }
    return failed;
}

bool Tuner::SendProgramming(double mhz, double lastFreq, const TuneSettings& settings) {
    const auto message = ProgrammingMessage(mhz, lastFreq, settings);
    if (!message) return false;
    return Write(DevicePort, *message);
}

bool Tuner::SendTelevision(std::uint32_t units) {
    if (!type_) return false;
    // Writes the demodulator only when there are bytes for this type and standard, Probe found an
    // address, and the bytes differ from those last accepted; a failed write leaves tdaSent_
    // unchanged so the next tune retries it.
    if (const auto bytes = Tda9887For(*type_, standard_, units); bytes && tdaAddress_ && bytes != tdaSent_) {
        // The kernel sets the demodulator before it sends the tuner its bytes.
        const auto message = Tda9887Message(*bytes);
        if (bus_.I2CWrite(*tdaAddress_, message)) {
            if (!tdaSaid_) {
                tdaSaid_ = true;
                Say(Severity::Warning, "the TDA9887 at 0x" + ByteToHex(*tdaAddress_) +
                                           " did not take its settings: without it there is no picture or sound");
            }
        } else {
            tdaSent_ = bytes;
        }
    }
    const TvTuning tuning = TelevisionWrites(*type_, DevicePort, units, standard_, lastDivider_);
    lastDivider_ = tuning.Divider;  // the kernel keeps it whether or not the write got through
    for (const I2cWrite& w : tuning.Writes) {
        // As in SendStartupWrites, returns true on the first failure and sends none of the later
        // writes.
        if (Write(w.Address, w.Bytes)) return true;
    }
    return false;
}

std::optional<std::uint8_t> Tuner::ReadStatusByte() {
    // The read address is the write address plus one.
    const std::uint8_t readAddress = static_cast<std::uint8_t>(DevicePort + 1);
    std::uint8_t status = 0;  // what a status read gives when no driver fills it
    const bool failed = bus_.I2CWriteRead(readAddress, {}, &status, 1);
    // A failed read shows an error and returns no value rather than the zero.
    if (failed) {
        dialogs_.ShowError(text::kReadErrorPrefix + ByteToHex(readAddress));
        return std::nullopt;
    }
    return status;
}

}  // namespace rastel
