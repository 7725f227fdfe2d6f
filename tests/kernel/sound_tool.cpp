// The kernel test's own source and ear on snd-aloop: plays a tone that
// turns from 2000 to 4000 Hz and back every 250 ms into one device and
// records another, both started together (linked), then finds in the
// recording each tone by its frequency (Goertzel, in blocks of 2.5 ms),
// the delay of each turn against the source, and the silences between the
// first sound heard and the last. A delay is known modulo two turns, 500
// ms, and taken as below one turn: a loop that keeps 500 ms shows as what
// it keeps beyond 500.
// Usage: rastel_sound_tool PLAYBACK CAPTURE SECONDS [RECORDING.raw]
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
constexpr long kPeriod = 240;       // 5 ms
constexpr long kQueue = 10 * kPeriod;  // what the source keeps queued
constexpr long kTurn = 12000;       // 250 ms
constexpr long kBlock = 120;        // 2.5 ms: whole cycles of both tones
constexpr double kLevel = 8000;

snd_pcm_t* Open(const char* name, snd_pcm_stream_t stream) {
    snd_pcm_t* pcm = nullptr;
    int e = snd_pcm_open(&pcm, name, stream, 0);
    if (e < 0) {
        std::fprintf(stderr, "%s: %s\n", name, snd_strerror(e));
        std::exit(2);
    }
    e = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate, 0, 100000);
    if (e < 0) {
        std::fprintf(stderr, "%s: %s\n", name, snd_strerror(e));
        std::exit(2);
    }
    // Started by the tool alone, and again at once after an xrun.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, stream == SND_PCM_STREAM_PLAYBACK ? kPeriod : 1);
    snd_pcm_sw_params(pcm, sw);
    return pcm;
}

double Goertzel(const std::vector<std::int16_t>& s, long from, double hz) {
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double q1 = 0, q2 = 0;
    for (long i = 0; i < kBlock; ++i) {
        const double q0 = c * q1 - q2 + s[2 * (from + i)];
        q2 = q1;
        q1 = q0;
    }
    const double power = q1 * q1 + q2 * q2 - q1 * q2 * c;
    return 2 * std::sqrt(std::max(0.0, power)) / kBlock;  // the tone's amplitude
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PLAYBACK CAPTURE SECONDS [RECORDING.raw]\n", argv[0]);
        return 1;
    }
    const long total = static_cast<long>(std::atof(argv[3]) * kRate) / kPeriod * kPeriod;
    snd_pcm_t* play = Open(argv[1], SND_PCM_STREAM_PLAYBACK);
    snd_pcm_t* rec = Open(argv[2], SND_PCM_STREAM_CAPTURE);
    const bool linked = snd_pcm_link(play, rec) == 0;
    std::vector<std::int16_t> source(static_cast<std::size_t>(2 * (total + kQueue)), 0);
    for (long i = 0; i < total; ++i) {
        const double hz = (i / kTurn) % 2 ? 4000 : 2000;
        const auto v = static_cast<std::int16_t>(std::lround(kLevel * std::sin(2 * M_PI * hz * i / kRate)));
        source[2 * (kQueue + i)] = source[2 * (kQueue + i) + 1] = v;
    }
    // The queue's silence first, then both start at once: source frame i
    // is played at frame kQueue + i of the recording's count.
    if (snd_pcm_writei(play, source.data(), kQueue) != kQueue) return std::fprintf(stderr, "prefill failed\n"), 2;
    if (!linked) snd_pcm_start(rec);
    snd_pcm_start(play);
    std::vector<std::int16_t> heard(static_cast<std::size_t>(2 * total), 0);
    int xruns = 0;  // each shifts the source against the recording: no delay is measured then
    for (long done = 0; done < total; done += kPeriod) {
        snd_pcm_sframes_t r = snd_pcm_readi(rec, heard.data() + 2 * done, kPeriod);
        if (r < 0) ++xruns, snd_pcm_recover(rec, static_cast<int>(r), 1);
        const long at = kQueue + done;
        if (at < total + kQueue) {
            snd_pcm_sframes_t w = snd_pcm_writei(play, source.data() + 2 * at, std::min(kPeriod, total + kQueue - at));
            if (w < 0) ++xruns, snd_pcm_recover(play, static_cast<int>(w), 1);
        }
    }
    snd_pcm_close(play);
    snd_pcm_close(rec);
    if (argc > 4) {
        if (FILE* f = std::fopen(argv[4], "wb")) {
            std::fwrite(heard.data(), sizeof(std::int16_t), heard.size(), f);
            std::fclose(f);
        }
    }

    // Each block: '2', '4', '0' (silent) or 'x' (a turn, a fade, or noise).
    const long blocks = total / kBlock;
    std::string kind(static_cast<std::size_t>(blocks), 'x');
    double other = 0;
    for (long b = 0; b < blocks; ++b) {
        const double a2 = Goertzel(heard, b * kBlock, 2000), a4 = Goertzel(heard, b * kBlock, 4000);
        double rms = 0;
        for (long i = 0; i < kBlock; ++i) rms += std::pow(heard[2 * (b * kBlock + i)], 2);
        rms = std::sqrt(rms / kBlock);
        if (rms < kLevel / 100) kind[b] = '0';
        else if (a2 > kLevel * 0.9 && a4 < kLevel * 0.1) kind[b] = '2';
        else if (a4 > kLevel * 0.9 && a2 < kLevel * 0.1) kind[b] = '4';
    }
    // What else sounds in a steady tone: a block within a run of its tone,
    // so that the edges of a fade (the tune's, an xrun's) and of a turn,
    // which spread any tone over its neighbours, are not taken for a wrong
    // rate or clipping, which would sound in every block.
    for (long b = 1; b + 1 < blocks; ++b) {
        const auto i = static_cast<std::size_t>(b);
        if ((kind[i] == '2' || kind[i] == '4') && kind[i - 1] == kind[i] && kind[i + 1] == kind[i])
            other = std::max(other, std::max(Goertzel(heard, b * kBlock, 1200), Goertzel(heard, b * kBlock, 2800)));
    }
    const std::size_t first = kind.find_first_not_of('0'), last = kind.find_last_not_of('0');
    if (first == std::string::npos) {
        std::printf("heard: nothing\n");
        return 0;
    }
    long tones = 0, sounding = 0;
    for (std::size_t b = first; b <= last; ++b) {
        if (kind[b] != '0') ++sounding;
        if (kind[b] == '2' || kind[b] == '4') ++tones;
    }
    std::printf("linked: %s, xruns of the tool: %d\n", linked ? "yes" : "no", xruns);
    std::printf("heard: %.3f to %.3f s\n", first * kBlock / double(kRate), (last + 1) * kBlock / double(kRate));
    std::printf("tones: %ld of %ld blocks heard are 2000 or 4000 Hz; 1200 and 2800 Hz at most %.0f of %.0f within a tone\n", tones,
                sounding, other, kLevel);
    // Silences inside what was heard, in ms.
    std::printf("blocks: %s\n", kind.substr(first, std::min<std::size_t>(last + 1 - first, 400)).c_str());
    std::printf("gaps:");
    for (std::size_t b = first; b <= last;) {
        if (kind[b] != '0') {
            ++b;
            continue;
        }
        std::size_t e = b;
        while (e <= last && kind[e] == '0') ++e;
        std::printf(" %.1f@%.3f", (e - b) * kBlock * 1000.0 / kRate, b * kBlock / double(kRate));
        b = e;
    }
    std::printf("\n");
    // Each turn of the source heard: the last block of the old tone and the
    // first of the new, with nothing but a turn between; its middle against
    // the source's.
    std::vector<double> delays;
    for (long b = static_cast<long>(first); b < static_cast<long>(last); ++b) {
        if (kind[b] != '2' && kind[b] != '4') continue;
        long e = b + 1;
        while (e <= static_cast<long>(last) && kind[e] == 'x' && e - b < 4) ++e;
        if (e > static_cast<long>(last) || kind[e] == '0' || kind[e] == 'x' || kind[e] == kind[b]) continue;
        const double heardAt = (b + 1 + e) * kBlock / 2.0;  // frames, the turn's middle
        // The source's turn just before: kQueue + k * kTurn.
        const double k = std::floor((heardAt - kQueue) / kTurn);
        const double sourceAt = kQueue + k * kTurn;
        // Which tone came: it must be the one the source turned to.
        const bool toFour = static_cast<long>(k) % 2 == 1;
        if ((kind[e] == '4') == toFour) delays.push_back((heardAt - sourceAt) * 1000.0 / kRate);
        b = e - 1;
    }
    std::printf("turns:");
    for (const double d : delays) std::printf(" %.1f", d);
    std::printf("\n");
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) {
        std::printf("delay: none measured\n");
    } else {
        std::printf("delay: %zu turns, median %.1f ms, worst %.1f ms\n", delays.size(), delays[delays.size() / 2],
                    delays.back());
    }
    return 0;
}
