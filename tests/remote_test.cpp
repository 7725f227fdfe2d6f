/*
 * Tests a rigctl-protocol session and the parsing of its remote-control settings. Each session
 * test builds a fresh FakeTarget and wraps it in a RigctlSession with version string "9.99". It
 * pushes text through Receive, then checks the exact text from TakeOutput and the calls the fake
 * recorded in target.calls. The Rigctld helper forks Hamlib's rigctld with its dummy rig on a
 * loopback port, and Shape reduces both programs' answers to labels and placeholders so their
 * forms can be compared without their values. The settings tests feed ParseRemoteSettings a listen
 * address, an allowed-hosts list and an idle timeout, and check either the parsed settings or an
 * error that quotes the refused text.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "core_fixture.h"
#include "fake_target.h"
#include "remote/remote_settings.h"
#include "remote/rigctl_session.h"
#include "tuning/channel_table.h"

namespace rastel {
namespace {

using Outcome = RemoteTarget::Outcome;

using testing::FakeTarget;

// One row of the command table: a label printed when a check fails, the exact bytes handed to
// Receive, the exact text TakeOutput must return, and the calls the fake target must have
// recorded, in order. An empty list means the line must not reach the target at all.
struct Exchange {
    const char* name;
    std::string sent;
    std::string answer;
    std::vector<std::string> calls;
};

// Frequencies arrive in Hz and reach the target in MHz, so 175250000 becomes "tune 175.25". The
// rows fix the accepted span as 48250000 to 855250000 inclusive, and refuse one Hz below it as
// well as NaN, infinity, hex floats, overflow and trailing junk with RPRT -1. A word left over
// after a command's arguments is read as the next command, so "F 175250000 VFOA" answers RPRT 0
// and then RPRT -11 for VFOA.
TEST(RigctlSession, AnswersEachCommandAsRigctldDoes) {
    // Prefixes pick the extended form: + puts each part on its own line, while ;, | and , join the
    // parts with that character on one line. Everything after q or Q is dropped, even the rest of
    // its line, and an empty or blank line gets no answer at all.
    const Exchange cases[] = {
        {"tune", "F 175250000\n", "RPRT 0\n", {"tune 175.25"}},
        {"tune as rigctl writes it", "F 175250000.000000\n", "RPRT 0\n", {"tune 175.25"}},
        {"tune, long name", "\\set_freq 471250000\n", "RPRT 0\n", {"tune 471.25"}},
        {"lowest frequency", "F 48250000\n", "RPRT 0\n", {"tune 48.25"}},
        {"highest frequency", "F 855250000\n", "RPRT 0\n", {"tune 855.25"}},
        {"below the range", "F 48249999\n", "RPRT -1\n", {}},
        {"above the range", "F 900000000\n", "RPRT -1\n", {}},
        {"not a number", "F abc\n", "RPRT -1\n", {}},
        {"NaN", "F nan\n", "RPRT -1\n", {}},
        {"infinity", "F inf\n", "RPRT -1\n", {}},
        {"hex float", "F 0x1p27\n", "RPRT -1\n", {}},
        {"too large for a double", "F 1e999\n", "RPRT -1\n", {}},
        {"number with junk", "F 175250000Hz\n", "RPRT -1\n", {}},
        {"no frequency", "F\n", "RPRT -1\n", {}},
        {"a word that is no command after a set", "F 175250000 VFOA\n", "RPRT 0\nRPRT -11\n", {"tune 175.25"}},
        {"frequency", "f\n", "175250000\n", {}},
        {"frequency, long name", "\\get_freq\n", "175250000\n", {}},
        {"a word that is no command after a get", "f VFOA\n", "175250000\nRPRT -11\n", {}},
        {"raw strength", "l RAWSTR\n", "66\n", {}},
        {"level list", "l ?\n", "RAWSTR STRENGTH \n", {}},
        {"settable levels: none", "L ?\n", "\nRPRT 0\n", {}},
        {"unknown level", "l AF\n", "RPRT -1\n", {}},
        {"level without a name", "l\n", "RPRT -1\n", {}},
        {"set a level", "L AF 0.5\n", "RPRT -11\n", {}},
        {"mode", "m\n", "AM\n7000000\n", {}},
        {"set AM", "M AM 0\n", "RPRT 0\n", {}},
        {"set FM", "M FM 15000\n", "RPRT -11\n", {}},
        {"mode list", "M ?\n", "AM \nRPRT 0\n", {}},
        {"VFO list", "V ?\n", "VFOA \nRPRT 0\n", {}},
        {"set mode without one", "M\n", "RPRT -1\n", {}},
        {"VFO", "v\n", "VFOA\n", {}},
        {"choose VFO A", "V VFOA\n", "RPRT 0\n", {}},
        {"choose VFO B", "V VFOB\n", "RPRT -11\n", {}},
        {"split", "s\n", "0\nVFOA\n", {}},
        {"VFO mode", "\\chk_vfo\n", "0\n", {}},
        {"power", "\\get_powerstat\n", "1\n", {}},
        {"info", "_\n", "Rastel 9.99\n", {}},
        {"unknown command", "xyz\n", "RPRT -11\n", {}},
        {"unknown long command", "\\set_ptt 1\n", "RPRT -11\n", {}},
        {"empty line", "\n", "", {}},
        {"blank line with CR", " \t \r\n", "", {}},
        {"CR LF", "f\r\n", "175250000\n", {}},
        {"binary junk", std::string("\x01\xff\x00\x80 F\n", 7), "RPRT -11\n", {}},
        {"UTF-8", "\xc5\x99\xc3\xa1" "d\xc4\x9b\n", "RPRT -11\n", {}},
        {"several in one write", "F 175250000\nf\nv\n", "RPRT 0\n175250000\nVFOA\n", {"tune 175.25"}},
        {"nothing after q", "q\nF 175250000\n", "RPRT 0\n", {}},
        {"nothing after Q on its line", "Q F 175250000\n", "RPRT 0\n", {}},
        {"band", "rastel_band 3\n", "RPRT 0\n", {"band 3"}},
        {"band out of range", "rastel_band 4\n", "RPRT -1\n", {}},
        {"band not a number", "rastel_band high\n", "RPRT -1\n", {}},
        {"band twice", "rastel_band 1 2\n", "RPRT 0\nRPRT -11\n", {"band 1"}},
        {"step", "rastel_step up\n", "RPRT 0\n", {"step up"}},
        {"big step down", "rastel_step down2\n", "RPRT 0\n", {"step down2"}},
        {"step sideways", "rastel_step left\n", "RPRT -1\n", {}},
        {"precision", "rastel_precision 1\n", "RPRT 0\n", {"precision 1"}},
        {"precision out of range", "rastel_precision 3\n", "RPRT -1\n", {}},
        {"channel", "rastel_channel E5\n", "RPRT 0\n", {"channel E5 - 175.25"}},
        {"channel, small letters", "rastel_channel se7\n", "RPRT 0\n", {"channel SE7 - 147.25"}},
        {"channel by number", "rastel_channel 21\n", "RPRT 0\n", {"channel 21 - 471.25"}},
        {"second channel on a carrier", "rastel_channel R6\n", "RPRT 0\n", {"channel R6 - 175.25"}},
        {"unknown channel", "rastel_channel E99\n", "RPRT -1\n", {}},
        {"channel without a name", "rastel_channel\n", "RPRT -1\n", {}},
        {"status", "rastel_status\n", "frequency=175250000\nband=2\nlock=1\nafc=2\nchannel=E5\n", {}},
        {"search", "rastel_scan up\n", "175250000\n", {"search up"}},
        {"search down", "rastel_scan down\n", "175250000\n", {"search down"}},
        {"search sideways", "rastel_scan\n", "RPRT -1\n", {}},
        {"stop", "rastel_stop\n", "RPRT 0\n", {"stop"}},
        {"unknown own command", "rastel_reboot\n", "RPRT -11\n", {}},
        {"survey of every band", "rastel_survey\n", "175250000 E5 0 1 2\n471500000 21 250 1 2\nRPRT 0\n", {"survey 0"}},
        {"survey of band 3", "rastel_survey 3\n", "175250000 E5 0 1 2\n471500000 21 250 1 2\nRPRT 0\n", {"survey 3"}},
        {"survey that finds nothing", "rastel_survey 2\n", "RPRT 0\n", {"survey 2"}},
        {"survey of no band", "rastel_survey 4\n", "RPRT -1\n", {}},
        {"survey, then a get", "rastel_survey f\n", "175250000 E5 0 1 2\n471500000 21 250 1 2\nRPRT 0\n175250000\n", {"survey 0"}},
        // What clients ask on open.
        {"lock mode", "\\get_lock_mode\n", "0\nRPRT 0\n", {}},
        {"VFO info", "\\get_vfo_info VFOA\n", "175250000\nAM\n7000000\n0\n0\n", {}},
        {"VFO info of B", "\\get_vfo_info VFOB\n", "RPRT -11\n", {}},
        {"VFO option", "\\set_vfo_opt 1\n", "RPRT -11\n", {}},
        // Several commands on a line, each with its own arguments.
        {"two gets", "f m\n", "175250000\nAM\n7000000\n", {}},
        {"set then get", "F 471250000 f\n", "RPRT 0\n175250000\n", {"tune 471.25"}},
        {"padded as printf pads", "F  175250000\n", "RPRT 0\n", {"tune 175.25"}},
        {"a set short of its arguments", "M\n", "RPRT -1\n", {}},
        // Extended responses.
        {"extended get", "+f\n", "get_freq:\nFrequency: 175250000\nRPRT 0\n", {}},
        {"extended, long name", "+\\get_freq\n", "get_freq:\nFrequency: 175250000\nRPRT 0\n", {}},
        {"extended on one line", ";\\get_freq\n", "get_freq:;Frequency: 175250000;RPRT 0\n", {}},
        {"extended with bars", "|m\n", "get_mode:|Mode: AM|Passband: 7000000|RPRT 0\n", {}},
        {"extended with commas", ",v\n", "get_vfo:,VFO: VFOA,RPRT 0\n", {}},
        {"extended set", "+F 175250000\n", "set_freq: 175250000\nRPRT 0\n", {"tune 175.25"}},
        {"extended set on one line", ";F 175250000\n", "set_freq: 175250000;RPRT 0\n", {"tune 175.25"}},
        {"extended failure", "+F 9\n", "set_freq: 9\nRPRT -1\n", {}},
        {"extended level", "+l STRENGTH\n", "get_level: STRENGTH\n0\nRPRT 0\n", {}},
        {"extended list", "+M ?\n", "set_mode: ?\nAM \nRPRT 0\n", {}},
        {"extended VFO check", "+\\chk_vfo\n", "ChkVFO: 0\n", {}},
        {"extended lock mode", "+\\get_lock_mode\n", "get_lock_mode:\nLocked: 0\nRPRT 0\n", {}},
        {"extended VFO info", "+\\get_vfo_info VFOA\n",
         "get_vfo_info: VFOA\nFreq: 175250000\nMode: AM\nWidth: 7000000\nSplit: 0\nSatMode: 0\nRPRT 0\n", {}},
        {"extended split", "+s\n", "get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n", {}},
        {"extended quit", "+q\n", "RPRT 0\n", {}},
        {"prefix apart from its command", "+ f\n", "get_freq:\nFrequency: 175250000\nRPRT 0\n", {}},
        {"a prefix alone", "+\n", "", {}},
        {"as CQRLOG polls", "+f +m +v\n",
         "get_freq:\nFrequency: 175250000\nRPRT 0\nget_mode:\nMode: AM\nPassband: 7000000\nRPRT 0\n"
         "get_vfo:\nVFO: VFOA\nRPRT 0\n", {}},
        {"extended own command", "+rastel_band 3\n", "rastel_band: 3\nRPRT 0\n", {"band 3"}},
    };
    // Each row gets its own target and session, so a set in one row cannot change the frequency or
    // mode that another row reads.
    for (const Exchange& c : cases) {
        FakeTarget target;
        RigctlSession session(target, "9.99");
        session.Receive(c.sent);
        // TakeOutput hands back what the session has written since it was last taken; later tests
        // rely on this when they send several lines to one session.
        EXPECT_EQ(session.TakeOutput(), c.answer) << c.name;
        EXPECT_EQ(target.calls, c.calls) << c.name;
    }
}

// On a kernel tuner type the client learns that type's range and its one
// step, and a frequency is taken within that range.
TEST(RigctlSession, AKernelTypesRangeAndStep) {
    // Tuner type 38 with the BG standard supplies the bands, and the range and single 62500 Hz
    // step in the answers come from them instead of the 48.25 to 855.25 MHz span the default fake
    // reports.
    FakeTarget target;
    target.state.KernelType = TunerTypeNumbered(38);
    target.state.Bands = BandsForType(*target.state.KernelType, TvStandard::BG);
    RigctlSession session(target, "9.99");
    session.Receive("\\dump_state\n");
    const std::string out = session.TakeOutput();
    // rfind with a start of 0 can only match at offset 0, so comparing it to 0 checks that the
    // dump begins with this text: three header lines, then the first receive range with mode mask
    // 0x1.
    EXPECT_EQ(out.rfind("1\n2\n0\n44000000.000000 958000000.000000 0x1 ", 0), 0u) << out;
    // The two all-zero lines close the receive list and an empty transmit list, and the one tuning
    // step for mode 0x1 follows them.
    EXPECT_NE(out.find("0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0x1 62500\n0 0\n"), std::string::npos) << out;
    session.Receive("\\dump_caps\n");
    const std::string caps = session.TakeOutput();
    EXPECT_NE(caps.find("Model name:\tPhilips PAL/SECAM multi (FM1216ME MK3)\n"), std::string::npos) << caps;
    EXPECT_NE(caps.find("\t44000000 Hz - 958000000 Hz\n"), std::string::npos) << caps;
    EXPECT_NE(caps.find("Tuning steps:\n\t62.5 kHz:   \tAM \nFilters:"), std::string::npos) << caps;
    // Both ends of the type's range are taken and one Hz beyond either is refused. The calls show
    // whole MHz printed without decimals, so 44000000 Hz gives "tune 44".
    session.Receive("F 44000000\nF 958000000\nF 43999999\nF 958000001\n");
    EXPECT_EQ(session.TakeOutput(), "RPRT 0\nRPRT 0\nRPRT -1\nRPRT -1\n");
    EXPECT_EQ(target.calls, (std::vector<std::string>{"tune 44", "tune 958"}));
}

// WFM is the radio: M switches to it and back, and F, f, m, l and the
// VFO's information follow the mode; a tuner without FM has no WFM.
TEST(RigctlSession, TheRadioIsWfmAndTheCommandsFollowTheMode) {
    // A row with radio attaches this band to the fake; a row without it leaves radioBand unset, so
    // WFM is unknown there and the mode list holds only AM.
    const RadioBand& ccir = kRadioBands[0];
    const struct {
        const char* name;
        bool radio;        // the tuner has it (CCIR)
        bool on;           // it is on before the line
        const char* sent;
        const char* answer;
        std::vector<std::string> calls;
    } cases[] = {
        {"WFM switches to the radio", true, false, "M WFM 0\nm\n", "RPRT 0\nWFM\n230000\n", {"radio on"}},
        {"WFM as rigctl sends it", true, false, "M WFM 230000\n", "RPRT 0\n", {"radio on"}},
        {"WFM without a radio", false, false, "M WFM 0\nm\n", "RPRT -11\nAM\n7000000\n", {}},
        {"AM switches back", true, true, "M AM 0\nm\nf\n", "RPRT 0\nAM\n7000000\n175250000\n", {"radio off"}},
        {"AM in AM", true, false, "M AM 0\n", "RPRT 0\n", {}},
        {"FM is not WFM", true, false, "M FM 0\n", "RPRT -11\n", {}},
        {"the modes listed", true, false, "M ?\n", "AM WFM \nRPRT 0\n", {}},
        {"the modes listed without a radio", false, false, "M ?\n", "AM \nRPRT 0\n", {}},
        {"F on the radio's band", true, true, "F 95800000\nf\n", "RPRT 0\n95800000\n", {"radio tune 95.8"}},
        {"the band's ends", true, true, "F 87500000\nF 108000000\n", "RPRT 0\nRPRT 0\n", {"radio tune 87.5", "radio tune 108"}},
        {"below the band", true, true, "F 87499999\n", "RPRT -1\n", {}},
        {"television's frequency in WFM", true, true, "F 175250000\n", "RPRT -1\n", {}},
        {"the same Hz in AM tunes television", true, false, "F 95800000\n", "RPRT 0\n", {"tune 95.8"}},
        {"strength of the radio's 70 %", true, true, "l STRENGTH\nl RAWSTR\n", "-18\n70\n", {}},
        {"the VFO in WFM", true, true, "\\get_vfo_info VFOA\n", "95000000\nWFM\n230000\n0\n0\n", {}},
        {"status in WFM", true, true, "rastel_status\n", "frequency=95000000\nmode=WFM\nsignal=70\nstereo=1\n", {}},
    };
    // radioOn starts the row already in WFM. radioMhz 95.0 is then what f, the VFO information and
    // rastel_status report, as the rows expecting 95000000 show. F in WFM is checked against the
    // radio band's ends, 87.5 to 108 MHz in these rows, and not against the television range.
    for (const auto& c : cases) {
        FakeTarget target;
        if (c.radio) target.radioBand = &ccir;
        target.radioOn = c.on;
        if (c.on) target.radioMhz = 95.0;
        RigctlSession session(target, "9.99");
        session.Receive(c.sent);
        EXPECT_EQ(session.TakeOutput(), c.answer) << c.name;
        EXPECT_EQ(target.calls, c.calls) << c.name;
    }
    // rigctld's scale of S units, 6 dB each: S0 at 0 %, S9 at 100 %; a read
    // that fails is an I/O error.
    const std::pair<std::optional<int>, const char*> strengths[] = {
        {0, "-54\n"}, {5, "-54\n"}, {6, "-48\n"}, {50, "-24\n"}, {94, "-6\n"}, {100, "0\n"}, {std::nullopt, "RPRT -6\n"},
    };
    // The expected values fit rounding percent × 9 / 100 to the nearest S unit and counting 6 dB
    // per unit below S9. For example, 50 % gives 4.5, rounded to 5, so -54 + 30 = -24, and 94 %
    // gives 8.46, so 8 units and -6. A nullopt signal stands for a read that fails.
    for (const auto& [percent, answer] : strengths) {
        FakeTarget target;
        target.radioBand = &ccir;
        target.radioOn = true;
        // Only the percentage varies; the other two fields of RadioSignal stay fixed at false and
        // nullopt.
        target.radioSignal = percent ? std::optional<RadioSignal>(RadioSignal{*percent, false, std::nullopt}) : std::nullopt;
        RigctlSession session(target, "9.99");
        session.Receive("l STRENGTH\n");
        // value_or(-1) labels the failing-read row, which has no percentage.
        EXPECT_EQ(session.TakeOutput(), answer) << percent.value_or(-1);
    }
}

// The radio's band in what a Hamlib client learns at the start: a second
// range in WFM (bit 6), its step and its passband; and the same in the caps.
TEST(RigctlSession, DumpStateAndCapsGiveTheRadiosBand) {
    // With a radio band attached, the dump gains a second range carrying mode bit 0x40. The steps
    // and filters lists each gain a 0x40 entry: a 50000 Hz step and a 230000 Hz passband, the same
    // width m answers in WFM.
    FakeTarget target;
    target.state.KernelType = TunerTypeNumbered(38);
    target.state.Bands = BandsForType(*target.state.KernelType, TvStandard::BG);
    target.radioBand = &kRadioBands[1];  // OIRT
    RigctlSession session(target, "9.99");
    session.Receive("\\dump_state\n");
    const std::string out = session.TakeOutput();
    EXPECT_EQ(out.rfind("1\n2\n0\n44000000.000000 958000000.000000 0x1 -1 -1 0x1 0x0\n"
                        "65800000.000000 74000000.000000 0x40 -1 -1 0x1 0x0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
                        "0x1 62500\n0x40 50000\n0 0\n0x1 7000000\n0x1 8000000\n0x40 230000\n0 0\n",
                        0),
              0u)
        << out;
    session.Receive("\\dump_caps\n");
    const std::string caps = session.TakeOutput();
    EXPECT_NE(caps.find("\nMode list: AM WFM \n"), std::string::npos) << caps;
    // The caps give each range its own VFO and mode lists, so AM stays on the television range and
    // WFM on the radio range.
    EXPECT_NE(caps.find("RX ranges #1 for Rastel:\n\t44000000 Hz - 958000000 Hz\n\t\tVFO list: VFOA \n\t\tMode list: AM \n"
                        "\t65800000 Hz - 74000000 Hz\n\t\tVFO list: VFOA \n\t\tMode list: WFM \nTuning steps:\n"
                        "\t62.5 kHz:   \tAM \n\t50 kHz:   \tWFM \nFilters:\n\t7 MHz:   \tAM \n\t8 MHz:   \tAM \n\t230 kHz:   \tWFM \n"),
              std::string::npos)
        << caps;
}

// With no kernel type set, the dump lists 48.25 to 855.25 MHz and three tuning steps, then
// key=value lines, and ends with a done line. Building it makes no call on the target.
TEST(RigctlSession, DumpStateIsWhatHamlibsNetBackendReads) {
    FakeTarget target;
    RigctlSession session(target, "9.99");
    session.Receive("\\dump_state\n");
    const std::string out = session.TakeOutput();
    EXPECT_EQ(out.rfind("1\n2\n0\n48250000.000000 855250000.000000 0x1 ", 0), 0u) << out;
    EXPECT_NE(out.find("\n0x1 50000\n0x1 31250\n0x1 62500\n"), std::string::npos);
    EXPECT_NE(out.find("\n0x44000000\n"), std::string::npos);  // RAWSTR and STRENGTH readable
    EXPECT_NE(out.find("\nhas_set_freq=1\n"), std::string::npos);  // the keys Hamlib 4.5 reads after the ranges
    EXPECT_NE(out.find("\ntimeout=0\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\ndone\n"));
    EXPECT_TRUE(target.calls.empty());

    session.Receive("+\\dump_state\n");
    // The extended form adds only the header and RPRT 0 around the very same body, so the plain
    // dump taken above serves as the expected middle.
    EXPECT_EQ(session.TakeOutput(), "dump_state:\n" + out + "RPRT 0\n");
    session.Receive("\\dump_caps\n");
    const std::string caps = session.TakeOutput();
    // The caps name model 2, the same number the dump gives on its second line.
    EXPECT_EQ(caps.rfind("Caps dump for model: 2\n", 0), 0u) << caps;
    EXPECT_NE(caps.find("\t48250000 Hz - 855250000 Hz\n"), std::string::npos) << caps;
    EXPECT_NE(caps.find("Model name:\tFI1216 tuner\n"), std::string::npos) << caps;
    EXPECT_NE(caps.find("Get level: RAWSTR"), std::string::npos) << caps;
    EXPECT_TRUE(caps.ends_with("\nRPRT 0\n"));
}

// Nothing acts beneath a message box: gets are answered, sets refused.
TEST(RigctlSession, WhileABoxIsOpenGetsAreAnsweredAndSetsRefused) {
    // held stands for the open box. Every line that would act on the tuner answers RPRT -9,
    // including M AM 0, rastel_band and rastel_scan. f, rastel_status, the mode list and an
    // extended level read are answered as usual, and the empty calls list shows that nothing
    // reached the tuner.
    FakeTarget target;
    target.held = true;
    RigctlSession session(target, "9.99");
    session.Receive("f\nF 471250000\nrastel_status\nrastel_band 1\nM ?\nM AM 0\n+l RAWSTR\nrastel_scan up\n");
    EXPECT_EQ(session.TakeOutput(),
              "175250000\nRPRT -9\nfrequency=175250000\nband=2\nlock=1\nafc=2\nchannel=E5\nRPRT -9\n"
              "AM \nRPRT 0\nRPRT -9\nget_level: RAWSTR\n66\nRPRT 0\nRPRT -9\n");
    EXPECT_TRUE(target.calls.empty());
}

// Status is the fake tuner's status byte. Without 0x40 the answer is S0 (-54), whatever the low
// bits say. With 0x40 the answer drops 6 dB for each step of the low bits away from the centred
// value 2 and stops at -12, so low bits 1 and 3 give -6 while 0, 4 and 7 give -12.
TEST(RigctlSession, StrengthFollowsLockAndTheAfcWindow) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0x02, "-54\n"},  // centred but not locked
        {0x00, "-54\n"},
        {0x42, "0\n"},    // locked, AFC level 2
        {0x41, "-6\n"},   // level 3
        {0x43, "-6\n"},   // level 1
        {0x40, "-12\n"},  // level 4
        {0x44, "-12\n"},  // level 0
        {0x47, "-12\n"},  // beyond the window's scale
    };
    for (const auto& [status, answer] : cases) {
        FakeTarget target;
        target.state.Status = status;
        RigctlSession session(target, "9.99");
        session.Receive("l STRENGTH\n");
        // int(status) prints the byte as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(session.TakeOutput(), answer) << int(status);
    }
}

// Band 3 answers an 8 MHz passband where the default fake answers 7 MHz, so m reports the channel
// width of the current band.
TEST(RigctlSession, ChannelWidthFollowsTheBand) {
    FakeTarget target;
    target.state.Band = 3;
    RigctlSession session(target, "9.99");
    session.Receive("m\n");
    EXPECT_EQ(session.TakeOutput(), "AM\n8000000\n");
}

// What each outcome of the station's is to a client, for a set, a search and
// a survey: a search and a survey say what they found, then whether that is
// all of it.
TEST(RigctlSession, OutcomesOfTheStationBecomeHamlibCodes) {
    // A search and a survey print what they found before any error code, so a failed transfer or a
    // stop still reports the frequency or the stations. A rejection prints only RPRT -9, and a set
    // prints only its code. Each survey line holds a frequency in Hz, a channel name and three
    // numbers from the fake.
    const struct {
        Outcome outcome;
        const char* command;
        const char* answer;
    } cases[] = {
        {Outcome::Done, "F 175250000\n", "RPRT 0\n"},
        {Outcome::Rejected, "F 175250000\n", "RPRT -9\n"},
        {Outcome::TransferFailed, "F 175250000\n", "RPRT -6\n"},
        {Outcome::Invalid, "F 175250000\n", "RPRT -1\n"},
        {Outcome::Done, "rastel_scan up\n", "175250000\n"},
        {Outcome::Rejected, "rastel_scan up\n", "RPRT -9\n"},  // a search already runs
        {Outcome::TransferFailed, "rastel_scan up\n", "175250000\nRPRT -6\n"},
        {Outcome::Stopped, "rastel_scan up\n", "175250000\nRPRT -10\n"},
        {Outcome::Stopped, "+\\rastel_scan down\n", "rastel_scan: down\nFrequency: 175250000\nRPRT -10\n"},
        {Outcome::Done, "rastel_survey\n", "175250000 E5 0 1 2\n471500000 21 250 1 2\nRPRT 0\n"},
        {Outcome::Rejected, "rastel_survey\n", "RPRT -9\n"},
        {Outcome::TransferFailed, "rastel_survey\n", "175250000 E5 0 1 2\n471500000 21 250 1 2\nRPRT -6\n"},
        {Outcome::Stopped, "rastel_survey\n", "175250000 E5 0 1 2\n471500000 21 250 1 2\nRPRT -10\n"},
        {Outcome::Stopped, "rastel_survey 2\n", "RPRT -10\n"},  // stopped before the first station
    };
    for (const auto& c : cases) {
        FakeTarget target;
        target.outcome = c.outcome;
        RigctlSession session(target, "9.99");
        session.Receive(c.command);
        // The outcome is printed as its number so a failing row can be told apart.
        EXPECT_EQ(session.TakeOutput(), c.answer) << c.command << " with outcome " << static_cast<int>(c.outcome);
    }
}

// The pieces split the number and put the CR in one piece and its LF in the next. The session must
// therefore keep partial input between calls and must not treat a lone CR as the end of a line.
TEST(RigctlSession, LinesMayArriveInPieces) {
    FakeTarget target;
    RigctlSession session(target, "9.99");
    for (const char* piece : {"F 17", "5250", "000\r", "\nf", "\n"}) session.Receive(piece);
    EXPECT_EQ(session.TakeOutput(), "RPRT 0\n175250000\n");
    EXPECT_EQ(target.calls, std::vector<std::string>{"tune 175.25"});
}

// kMaxLine bytes before the terminator is the longest line allowed, and a CR right before the
// newline does not count against it. As soon as one more byte arrives, the session answers RPRT -1
// and marks itself closing without waiting for a newline.
TEST(RigctlSession, OverlongLinesEndTheConnection) {
    struct Case {
        const char* name;
        std::string sent;
        bool closes;
        const char* answer;
    };
    const std::string longest(RigctlSession::kMaxLine, 'x');
    const Case cases[] = {
        {"1 KiB is still a line", longest + "\n", false, "RPRT -11\n"},
        {"1 KiB with no end yet waits for it", longest, false, ""},
        {"1 KiB and CR, no newline yet", longest + "\r", false, ""},
        {"1 KiB and CR", longest + "\r\n", false, "RPRT -11\n"},
        {"one byte more", longest + "y\n", true, "RPRT -1\n"},
        {"no newline yet", longest + "y", true, "RPRT -1\n"},
    };
    // Closing is read before TakeOutput, and each row uses a fresh session, because a closing
    // session acts on no further input.
    for (const Case& c : cases) {
        FakeTarget target;
        RigctlSession session(target, "9.99");
        session.Receive(c.sent);
        EXPECT_EQ(session.Closing(), c.closes) << c.name;
        EXPECT_EQ(session.TakeOutput(), c.answer) << c.name;
    }

    // 64 KiB without a newline, in pieces: one answer, then nothing is read.
    FakeTarget target;
    // Sixteen pieces of 4096 bytes make 65536 bytes, and the limit is passed within the first
    // piece. Yet only one RPRT -1 is written, and the valid F sent after the newline is not acted
    // on.
    RigctlSession session(target, "9.99");
    const std::string piece(4096, 'F');
    for (int i = 0; i < 16; ++i) session.Receive(piece);
    session.Receive("\nF 175250000\n");
    EXPECT_TRUE(session.Closing());
    EXPECT_EQ(session.TakeOutput(), "RPRT -1\n");
    EXPECT_TRUE(target.calls.empty());
}

// A search lets events run: what the same client sends meanwhile waits its
// turn, so the answers keep the order of the commands.
TEST(RigctlSession, InputDuringASearchIsAnsweredAfterIt) {
    // duringSearch runs while the fake performs the search, and the test feeds more input from
    // there, which the session must hold back while Busy is true. The expected output puts the
    // search's answer first, then RPRT 0 for the queued F and 182250000 for its f. The calls show
    // the tune reaching the target only after the search.
    FakeTarget target;
    RigctlSession session(target, "9.99");
    target.duringSearch = [&] {
        EXPECT_TRUE(session.Busy());
        session.Receive("F 471250000\nf\n");
        // The search reports this value, so 182.25 MHz comes out as 182250000.
        target.state.LastFreq = 182.25;  // where the search settles
    };
    session.Receive("rastel_scan up\n");
    EXPECT_EQ(session.TakeOutput(), "182250000\nRPRT 0\n182250000\n");
    EXPECT_EQ(target.calls, (std::vector<std::string>{"search up", "tune 471.25"}));
}

// --- against Hamlib's own rigctld ----------------------------------------------

// Hamlib's rigctld with its dummy rig (-m 1), started for the test, as the
// reference for the forms of the answers.
class Rigctld {
public:
    // Up to five attempts, each on a freshly chosen port, stop as soon as a connection is made.
    // Each attempt polls every 20 ms for up to 100 tries, about two seconds.
    Rigctld() {
        for (int attempt = 0; attempt < 5 && fd_ < 0; ++attempt) {
            const std::uint16_t port = FreePort();
            pid_ = fork();
            // In the child, standard output and error go to /dev/null so rigctld's messages do not
            // mix with the test's. If exec fails, _exit(127) ends the child without running the
            // parent's exit handlers.
            if (pid_ == 0) {
                const std::string p = std::to_string(port);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                // -m 1 picks the dummy rig, -T the loopback address to listen on and -t the port;
                // execlp searches PATH for the program.
                execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", p.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && fd_ < 0; ++i) {
                usleep(20000);
                fd_ = Connect(port);
                int status = 0;
                // With WNOHANG, waitpid returns the child's pid only once the child has exited.
                // This attempt then stops, and the next one picks another port.
                if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // it could not start, or the port was taken
            }
        }
    }
    // The connection is closed first; then SIGTERM and a blocking waitpid reap the child so it
    // leaves no zombie.
    ~Rigctld() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // True only when a connection was made; the test asserts it before asking anything.
    bool Up() const { return fd_ >= 0; }

    // The answer to one line. A get after it marks where that answer ends:
    // a plain get has no end of its own.
    std::string Ask(const std::string& line) {
        // This is the extended get_powerstat answer of rigctld's dummy rig. Because it carries its
        // own RPRT line, it marks the end of whatever the asked line produced, however many lines
        // that is.
        const std::string end = "get_powerstat:\nPower Status: 1\nRPRT 0\n";
        const std::string sent = line + "\n+\\get_powerstat\n";
        // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE and killing the test; a
        // short send is reported as "(not sent)".
        if (send(fd_, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) return "(not sent)";
        std::string got;
        char buffer[4096];
        while (!got.ends_with(end)) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            // recv returns 0 when rigctld has closed, and -1 on error or when the 5 second receive
            // timeout set in Connect runs out. Either way, the text so far comes back with "(no
            // end)" appended.
            if (n <= 0) return got + "(no end)";
            got.append(buffer, static_cast<std::size_t>(n));
        }
        // Only the marker's answer is cut off, which leaves the answer to the line itself.
        return got.substr(0, got.size() - end.size());
    }

private:
    // Binding port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // The socket is closed before rigctld binds, so another program could take the port in
    // between, and the retries in the constructor allow for that.
    static std::uint16_t FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        close(s);
        return ntohs(a.sin_port);
    }
    // A successful connection gets a 5 second receive timeout so Ask cannot block forever. A
    // refused one, such as when rigctld is not listening yet, closes the socket and returns -1 so
    // the constructor polls again.
    static int Connect(std::uint16_t port) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            timeval limit{5, 0};
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            return s;
        }
        close(s);
        return -1;
    }
    // Both start at -1 so the destructor skips a process or connection that never came to be.
    pid_t pid_ = -1;
    int fd_ = -1;
};

// An answer's shape: its RPRT lines and labels as they are, each value as
// <v>, the middle of a long dump left out. Parts are lines, or the pieces
// between the separator of a one-line extended answer.
std::vector<std::string> Shape(const std::string& answer, char separator, bool dump) {
    // For example, "Frequency: 175250000" becomes "Frequency: <v>" and a bare "175250000" becomes
    // "<v>". "get_freq:", "set_freq: 175250000" and "RPRT 0" stay as they are.
    std::vector<std::string> parts;
    std::string part;
    for (char c : answer) {
        // A newline ends a part whatever separator is chosen, so the trailing newline of a
        // one-line extended answer ends its last part.
        if (c == '\n' || c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // A final part without a terminator is kept; the empty text after a final newline is not
    // added.
    if (!part.empty()) parts.push_back(part);
    for (std::string& p : parts) {
        if (p.starts_with("RPRT ") || p.ends_with(":") || p.starts_with("get_") || p.starts_with("set_")) continue;
        const std::size_t colon = p.find(": ");
        p = colon == std::string::npos ? "<v>" : p.substr(0, colon) + ": <v>";
    }
    // For dumps, only the first two and last two parts are kept, so the number of range and level
    // lines in the middle does not have to match.
    if (dump && parts.size() > 4) parts.erase(parts.begin() + 2, parts.end() - 2);
    return parts;
}

// Runs only where rigctld is on the PATH. Each line goes to a fresh session and to the one rigctld
// connection, and only the shapes are compared, because the dummy rig has its own frequency, mode
// and ranges.
TEST(RigctlSession, EveryFormIsShapedAsRigctldShapesIt) {
    if (system("command -v rigctld >/dev/null 2>&1") != 0) GTEST_SKIP() << "rigctld (libhamlib-utils) is not installed";
    Rigctld rigctld;
    ASSERT_TRUE(rigctld.Up()) << "rigctld -m 1 did not start";
    const char* lines[] = {
        "f", "+f", "+\\get_freq", "m", "+m", "v", "+v", "s", "+s", "_", "+_",
        "l STRENGTH", "+l STRENGTH", "l RAWSTR",
        "F 175250000", "+F 175250000", "\\set_freq 175250000", "M AM 8000000", "+M AM 8000000", "V VFOA", "+V VFOA",
        "\\chk_vfo", "+\\chk_vfo", "\\get_powerstat", "\\get_lock_mode", "+\\get_lock_mode",
        "\\get_vfo_info VFOA", "+\\get_vfo_info VFOA",
        "M ?", "+M ?", "V ?", "+V ?", "l ?", "L ?",
        "\\dump_state", "+\\dump_state", "\\dump_caps",
        "f m", "F 175250000 f", "+f +m +v", "+ f",
        ";\\get_freq", "|m", ",v", ";F 175250000", ";l STRENGTH",
    };
    for (const char* line : lines) {
        FakeTarget target;
        RigctlSession session(target, "9.99");
        session.Receive(std::string(line) + "\n");
        const std::string ours = session.TakeOutput();
        const std::string theirs = rigctld.Ask(line);
        // The separator is the line's first character when that is one of ;, | or , and a newline
        // otherwise.
        const char separator = std::string_view(";|,").find(line[0]) != std::string_view::npos ? line[0] : '\n';
        const bool dump = std::string_view(line).find("dump_") != std::string_view::npos;
        EXPECT_EQ(Shape(ours, separator, dump), Shape(theirs, separator, dump)) << line << "\nours:\n" << ours << "rigctld:\n" << theirs;
    }
    // q: RPRT 0, then the connection closes.
    FakeTarget target;
    RigctlSession session(target, "9.99");
    session.Receive("q\n");
    // After q, rigctld closes the connection, so the marker never arrives and Ask returns the text
    // with "(no end)" appended. The first 7 characters, "RPRT 0\n", are the answer to q itself.
    EXPECT_EQ(session.TakeOutput(), rigctld.Ask("q").substr(0, 7));
    EXPECT_TRUE(session.Closing());
}

// --- settings -------------------------------------------------------------------

TEST(RemoteSettings, ListenIsHostAndPort) {
    // Each row is either a listen text with the host and port it must yield, or a refused text
    // whose error must quote it.
    struct Case {
        const char* listen;
        const char* host;  // nullptr: refused
        std::uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:4532", "127.0.0.1", 4532},
        {"localhost:4533", "127.0.0.1", 4533},
        {"[::1]:4532", "::1", 4532},
        {"0.0.0.0:4532", "0.0.0.0", 4532},
        {"[::]:65535", "::", 65535},
        {"192.168.1.5:1", "192.168.1.5", 1},
        {"4532", nullptr, 0},
        {"tuner.example:4532", nullptr, 0},
        {"127.0.0.1:0", nullptr, 0},
        {"127.0.0.1:65536", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"127.0.0.1:45x", nullptr, 0},
        {"::1:4532", nullptr, 0},
        {"[::1]4532", nullptr, 0},
        {"[127.0.0.1]:4532", nullptr, 0},
    };
    for (const Case& c : cases) {
        const RemoteSettingsResult r = ParseRemoteSettings(std::string(c.listen), std::nullopt);
        if (!c.host) {
            EXPECT_FALSE(r.settings) << c.listen;
            EXPECT_NE(r.error.find(c.listen), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.settings) << c.listen << ": " << r.error;
        EXPECT_EQ(r.settings->host, c.host) << c.listen;
        EXPECT_EQ(r.settings->tcpPort, c.port) << c.listen;
    }
    // With no listen text, or an empty one, the remote is off: there are no settings and the error
    // is empty.
    EXPECT_FALSE(ParseRemoteSettings(std::nullopt, std::nullopt).settings);
    EXPECT_TRUE(ParseRemoteSettings(std::nullopt, std::nullopt).error.empty());  // off, and nothing to say
    EXPECT_TRUE(ParseRemoteSettings(std::string(), std::nullopt).error.empty());
}

TEST(RemoteSettings, IdleTimeoutIsInSecondsAndZeroIsNever) {
    using std::chrono::milliseconds;
    // Absent or empty means 600 s. The value is whole seconds from 0 up to 604800 (seven days of
    // 86400 s), and a sign, a unit or an exponent is refused.
    const std::pair<std::optional<std::string>, std::optional<milliseconds>> cases[] = {
        {std::nullopt, milliseconds(600000)}, {"", milliseconds(600000)}, {"30", milliseconds(30000)},
        {"0", milliseconds(0)},              {"604800", milliseconds(604800000)},
        {"604801", std::nullopt},            {"-1", std::nullopt}, {"10s", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto& [text, timeout] : cases) {
        const RemoteSettingsResult r = ParseRemoteSettings(std::string("127.0.0.1:4532"), std::nullopt, text);
        ASSERT_EQ(r.settings.has_value(), timeout.has_value()) << text.value_or("-") << ": " << r.error;
        if (timeout) {
            EXPECT_EQ(r.settings->idleTimeout, *timeout) << *text;
        } else {
            // Every refused row has a text, so *text holds a value here; the error must name both
            // the key and the value.
            EXPECT_NE(r.error.find("IdleTimeout=" + *text), std::string::npos) << r.error;
        }
    }
}

TEST(RemoteSettings, OnlyLoopbackClientsUnlessAllowedHostsSaysOtherwise) {
    struct Case {
        const char* allowedHosts;  // nullptr: not set
        const char* peer;
        bool allowed;
    };
    // By default any 127.x.y.z address, ::1 and IPv4 loopback seen through an IPv6 socket are
    // allowed, and an empty or unparsable peer is refused. A list replaces the default instead of
    // adding to it. Its entries are separated by commas or spaces and take an optional prefix
    // length. IPv4-mapped peers are matched against IPv4 entries, and a zone suffix such as %eth0
    // on the peer is ignored.
    const Case cases[] = {
        {nullptr, "127.0.0.1", true},
        {nullptr, "127.8.9.10", true},
        {nullptr, "::1", true},
        {nullptr, "::ffff:127.0.0.1", true},  // IPv4 through a socket listening on ::
        {nullptr, "192.168.1.2", false},
        {nullptr, "::2", false},
        {nullptr, "", false},
        {nullptr, "junk", false},
        {"", "127.0.0.1", true},  // an empty entry is the default
        {"192.168.1.0/24, fd00::/8", "192.168.1.77", true},
        {"192.168.1.0/24, fd00::/8", "::ffff:192.168.1.77", true},
        {"192.168.1.0/24, fd00::/8", "fd12::1", true},
        {"192.168.1.0/24, fd00::/8", "192.168.2.1", false},
        {"192.168.1.0/24, fd00::/8", "127.0.0.1", false},  // the list replaces the default
        {"10.0.0.7 fe80::1", "fe80::1%eth0", true},
        {"10.0.0.7 fe80::1", "10.0.0.8", false},
        {"0.0.0.0/0", "203.0.113.9", true},
    };
    for (const Case& c : cases) {
        std::optional<std::string> allowed;
        if (c.allowedHosts) allowed = c.allowedHosts;
        const RemoteSettingsResult r = ParseRemoteSettings(std::string("127.0.0.1:4532"), allowed);
        ASSERT_TRUE(r.settings) << r.error;
        EXPECT_EQ(r.settings->allowed.Allows(c.peer), c.allowed) << (c.allowedHosts ? c.allowedHosts : "-") << " "
                                                                << c.peer;
    }
    // An IPv4 prefix over 32, an IPv6 prefix over 128, a host name or a non-numeric prefix makes
    // the whole setting fail, with the error naming the bad entry.
    for (const char* bad : {"192.168.1.0/33", "tuner.example", "10.0.0.1/x", "::1/129"}) {
        const RemoteSettingsResult r = ParseRemoteSettings(std::string("127.0.0.1:4532"), std::string(bad));
        EXPECT_FALSE(r.settings) << bad;
        EXPECT_NE(r.error.find(bad), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace rastel
