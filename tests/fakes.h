#pragma once
// Fakes for the core's three outside edges: the bus, the view and the dialogs.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bus/bus.h"
#include "pll/pll_decoder.h"
#include "common/dialogs.h"
#include "tuning/view.h"

namespace rastel::testing {

struct Transfer {
    std::uint8_t address;
    std::vector<std::uint8_t> data;
    std::uint16_t readCount;
};

// A bus with a tuner on it. It decodes programming messages with the
// simulator's decoder, so a status script can depend on the frequency last
// programmed.
class FakeBus : public Bus {
public:
    std::vector<Transfer> transfers;
    std::set<std::uint8_t> answering = {0xC0};               // write addresses that acknowledge
    std::function<std::uint8_t(double tunedMHz)> status = [](double) { return std::uint8_t{0x42}; };
    std::function<bool(const Transfer&)> fails;              // extra failures, by transfer

    bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override {
        transfers.push_back({address, {data.begin(), data.end()}, 0});
        if (Failed(transfers.back())) return true;
        // The tuner's chip hears its own addresses only, not the IF
        // demodulator's beside it.
        if ((address & 0xF8) == 0xC0) pll.Take(data.data(), data.size());
        return false;
    }

    bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                      std::uint16_t count) override {
        transfers.push_back({address, {data.begin(), data.end()}, count});
        if (Failed(transfers.back())) return true;
        for (std::uint16_t i = 0; i < count; ++i) buffer[i] = status(pll.TunedMHz());
        return false;
    }

    // Every write, as address and bytes, in the order made.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> Writes() const {
        std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> out;
        for (const Transfer& t : transfers) {
            if (t.readCount == 0) out.emplace_back(t.address, t.data);
        }
        return out;
    }

    // Every four-byte message, in the order sent.
    std::vector<std::vector<std::uint8_t>> Messages() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const Transfer& t : transfers) {
            if (t.readCount == 0 && t.data.size() == 4) out.push_back(t.data);
        }
        return out;
    }

    void Clear() { transfers.clear(); }

    pll::PllDecoder pll;

private:
    bool Failed(const Transfer& t) const {
        if (!answering.count(t.address & 0xFE)) return true;
        return fails && fails(t);
    }
};

// A clock that moves only when a test or a fake moves it.
struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::function<std::chrono::steady_clock::time_point()> Source() {
        return [this] { return now; };
    }
};

class RecordingView : public TuningView {
public:
    std::string curFreq, lowCaption, highCaption;
    int gauge = -1, scroll = -1, channel = -1, band = 0, needle = 3;
    AfcColor color = AfcColor::White;
    bool stopEnabled = false, stepButtonsEnabled = true;
    std::vector<std::string> channelLines;
    std::vector<int> channelSelections;  // every SelectChannel call
    std::optional<std::array<BandButtonText, 3>> bandButtons;  // a kernel type's, as last shown
    int processCalls = 0;
    std::function<void()> onProcessEvents;  // what the user does between two search steps
    std::function<void(int)> onScroll;      // a scroll bar that reports its own changes
    std::function<void(int)> onChannel;     // a channel list that reports its own changes
    int precision = -1;
    // Waiting for input: by default nothing comes, and the clock (when one is
    // given) moves on by the whole time.
    FakeClock* clock = nullptr;
    std::vector<std::chrono::milliseconds> waits;
    std::function<void(std::chrono::milliseconds)> onWait;

    void ShowFrequency(const std::string& t) override { curFreq = t; }
    void ShowBandLimits(const std::string& l, const std::string& h) override {
        lowCaption = l;
        highCaption = h;
    }
    void ShowBandButtons(const std::array<BandButtonText, 3>& b) override { bandButtons = b; }
    void ShowFrequencyBar(int v) override { gauge = v; }
    void ShowScrollPosition(int p) override {
        const bool changed = p != scroll;
        scroll = p;
        if (changed && onScroll) onScroll(p);
    }
    void ShowChannelList(const std::vector<std::string>& lines) override { channelLines = lines; }
    void ShowChannel(int line) override {
        channel = line;
        channelSelections.push_back(line);
        if (onChannel) onChannel(line);
    }
    void ShowBand(int b) override { band = b; }
    void ShowPrecision(int index) override { precision = index; }
    void ShowAfcNeedle(int v) override { needle = v; }
    void ShowAfcColor(AfcColor c) override { color = c; }
    void EnableStop(bool e) override { stopEnabled = e; }
    void EnableStepping(bool e) override { stepButtonsEnabled = e; }
    void LetEventsRun() override {
        ++processCalls;
        if (onProcessEvents) onProcessEvents();
    }
    void WaitForEvents(std::chrono::milliseconds atMost) override {
        waits.push_back(atMost);
        if (onWait) onWait(atMost);
        else if (clock) clock->now += atMost;
    }
};

struct Box {
    std::string kind, text, caption;
    bool operator==(const Box&) const = default;
};

class RecordingDialogs : public Dialogs {
public:
    std::vector<Box> boxes;
    void ShowError(const std::string& text) override { boxes.push_back({"error", text, "Error"}); }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        boxes.push_back({"plain", text, caption});
    }
    void ShowInformation(const std::string& text) override { boxes.push_back({"information", text, "Information"}); }
};

}  // namespace rastel::testing
