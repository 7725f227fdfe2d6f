/*
 * Tests the I2C bus loader and the search for its driver's name. RecordedBusTest loads a recording
 * driver library through I2cdll32, then reaches the same loaded copy with dlopen to read back each
 * request the bus handed it, checking the request's raw bytes field by field. Further tests cover
 * a missing library, a library without its entry, names too long to load, the configuration
 * folders searched in order with section and key names matched regardless of case, and the INI
 * reader's edge cases. ConfigTest points HOME and the XDG variables at a temporary tree for each
 * process, so the search finds only the files the test writes.
 */
#include "bus/i2cdll32.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/config_file.h"
#include "recording_driver.h"
#include "station/station_settings.h"
#include "scoped_env.h"

namespace rastel {
namespace {

namespace fs = std::filesystem;

// Reads the little-endian 16-bit field at a byte offset of the recorded request: bytes 0xC0, 0x00
// at offset 2 give 0xC0.
std::uint16_t Word(const RecordedRequest& r, int offset) {
    return static_cast<std::uint16_t>(r.raw[offset] | (r.raw[offset + 1] << 8));
}

// memcpy copies the pointer out of the byte array, which need not be aligned for a pointer read.
void* Pointer(const RecordedRequest& r, int offset) {
    void* p;
    std::memcpy(&p, r.raw + offset, sizeof p);
    return p;
}

class RecordedBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus loads the recorder first, so the dlopen below only adds a reference to that copy
        // and count and get see the requests this bus made; TearDown's dlclose drops that
        // reference alone.
        ASSERT_TRUE(bus.OpenI2CBus(RASTEL_RECORDER_PATH));
        // The same library again: dlopen hands back the one already loaded.
        handle = dlopen(RASTEL_RECORDER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        count = reinterpret_cast<RecorderCountFunc>(dlsym(handle, "RecorderCount"));
        get = reinterpret_cast<RecorderGetFunc>(dlsym(handle, "RecorderGet"));
        // Resets the recorder with the one byte 0xC0; in the tests below transfers to 0xC0 and
        // 0xC1 succeed while those to 0xC6 and 0xC7 fail.
        const unsigned char answering[] = {0xC0};
        reinterpret_cast<RecorderResetFunc>(dlsym(handle, "RecorderReset"))(answering, 1);
    }
    void TearDown() override {
        if (handle) dlclose(handle);
    }

    I2cdll32 bus;
    void* handle = nullptr;
    RecorderCountFunc count = nullptr;
    RecorderGetFunc get = nullptr;
};

// The layout read back: word 0 is 0, word 2 the address, word 4 the result code on entry, word 6
// the bytes written, word 8 the bytes to read, word 10 is 0, then the write pointer and the read
// pointer.
TEST_F(RecordedBusTest, PureWriteOfOneByte) {
    const std::uint8_t probe[] = {0x00};
    // false means success here: the failing addresses in NonZeroResultCodeIsAFailure return true.
    EXPECT_FALSE(bus.I2CWrite(0xC0, probe));
    ASSERT_EQ(count(), 1);
    const RecordedRequest& r = *get(0);
    EXPECT_EQ(Word(r, 0), 0);
    EXPECT_EQ(Word(r, 2), 0xC0);
    EXPECT_EQ(Word(r, 4), 0);  // ResultCode on entry
    EXPECT_EQ(Word(r, 6), 1);
    EXPECT_EQ(Word(r, 8), 0);
    EXPECT_EQ(Word(r, 10), 0);
    EXPECT_NE(Pointer(r, 12), nullptr);
    // The driver is given the bus's own copy of the bytes, not the caller's array.
    EXPECT_NE(Pointer(r, 12), static_cast<const void*>(probe));  // a private copy
    EXPECT_EQ(Pointer(r, 12 + sizeof(void*)), nullptr);
    EXPECT_EQ(r.written[0], 0x00);
}

// A read with an empty write part: the request has write count 0, a null write pointer, and the
// caller's own buffer as its read pointer, which the recorder fills with kRecorderReadMarker.
TEST_F(RecordedBusTest, FourByteWriteAndStatusRead) {
    const std::uint8_t message[] = {0x0D, 0x0E, 0x8E, 0x91};
    EXPECT_FALSE(bus.I2CWrite(0xC0, message));
    std::uint8_t status = 0;
    EXPECT_FALSE(bus.I2CWriteRead(0xC1, {}, &status, 1));
    ASSERT_EQ(count(), 2);

    const RecordedRequest& w = *get(0);
    EXPECT_EQ(Word(w, 6), 4);
    EXPECT_EQ(Word(w, 8), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(w.written, w.written + 4), std::vector<std::uint8_t>(message, message + 4));

    const RecordedRequest& r = *get(1);
    EXPECT_EQ(Word(r, 2), 0xC1);
    EXPECT_EQ(Word(r, 6), 0);
    EXPECT_EQ(Word(r, 8), 1);
    EXPECT_EQ(Pointer(r, 12), nullptr);
    EXPECT_EQ(Pointer(r, 12 + sizeof(void*)), &status);
    EXPECT_EQ(status, kRecorderReadMarker);
}

TEST_F(RecordedBusTest, NonZeroResultCodeIsAFailure) {
    const std::uint8_t probe[] = {0x00};
    EXPECT_TRUE(bus.I2CWrite(0xC6, probe));
    std::uint8_t status = 0;
    EXPECT_TRUE(bus.I2CWriteRead(0xC7, {}, &status, 1));
}

// Both a path that does not exist and a library lacking the entry leave the bus without a driver;
// the error names the file on one line, and each transfer then reports success and leaves the read
// buffer untouched.
TEST(Bus, WithoutALibraryEveryTransferSucceedsWithoutEffect) {
    for (const std::string& name : {std::string("/nonexistent/librastel-nothing.so"), std::string(RASTEL_NO_ENTRY_PATH)}) {
        I2cdll32 bus;
        EXPECT_FALSE(bus.OpenI2CBus(name));
        const std::string err = bus.OpenError();
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 0) << "one line, for the face to print: " << err;

        const std::uint8_t data[] = {1, 2, 3, 4};
        std::uint8_t buffer = 0x77;
        EXPECT_FALSE(bus.I2CWrite(0xC0, data));
        EXPECT_FALSE(bus.I2CWriteRead(0xC1, {}, &buffer, 1));
        EXPECT_EQ(buffer, 0x77);  // left as the caller had it
    }
    // A library that loads but lacks the entry stays loaded, and a second OpenI2CBus on the same
    // object is refused even for a good library.
    I2cdll32 loadedWithoutEntry;
    EXPECT_FALSE(loadedWithoutEntry.OpenI2CBus(RASTEL_NO_ENTRY_PATH));
    EXPECT_TRUE(loadedWithoutEntry.HasLibrary());  // stays loaded
    EXPECT_FALSE(loadedWithoutEntry.OpenI2CBus(RASTEL_RECORDER_PATH));  // already loaded: refused
}

// 512 characters are refused before any load is tried; 511 are passed to the loader and fail as a
// file not found, and neither case writes to stderr.
TEST(Bus, ANameThatWouldNeedCuttingIsRefused) {
    I2cdll32 bus;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bus.OpenI2CBus(std::string(512, 'x')));
    EXPECT_NE(bus.OpenError().find("more than 511"), std::string::npos);
    EXPECT_FALSE(bus.OpenI2CBus(std::string(511, 'x')));  // tried, and not found
    EXPECT_NE(bus.OpenError().find("cannot load"), std::string::npos);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the loader prints nothing: its face does";
}

class ConfigTest : public ::testing::Test {
protected:
    // The folder carries the process id, and whatever an earlier run left there is removed first.
    void SetUp() override {
        root = fs::temp_directory_path() / ("rastel-config-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home" / ".config");
        fs::create_directories(root / "user");
        fs::create_directories(root / "sys1");
        fs::create_directories(root / "sys2");
        env.Set("HOME", (root / "home").string());
        env.Unset("XDG_CONFIG_HOME");
        // The "relative" entry is dropped from the search: ConfigSearchFolders below lists only
        // the two absolute folders from this variable.
        env.Set("XDG_CONFIG_DIRS", (root / "sys1").string() + ":relative:" + (root / "sys2").string());
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    // The driver the settings name, from the file the search finds.
    static std::string ConfiguredDriverName() {
        // An empty argument makes LoadStationSettings search the configuration folders; when it
        // fails, load.error explains why.
        const SettingsLoad load = LoadStationSettings({});
        EXPECT_TRUE(load.settings) << load.error;
        return load.settings ? load.settings->driver : std::string();
    }

    testing::ScopedEnv env;
    fs::path root;
};

// With no file, or a file lacking the I2C key in [I2CBusDriver], the name falls back to
// ATI_I2C.DLL, and loading that name fails with an error that names it.
TEST_F(ConfigTest, WithoutAnIniFileTheCardMakersDriverIsTried) {
    EXPECT_EQ(TypeSettings(nullptr, {}).driver, "ATI_I2C.DLL");
    EXPECT_EQ(ConfiguredDriverName(), "ATI_I2C.DLL") << "no file at all";
    Write(root / "home" / ".config" / "ativideo.ini", "[Other]\nI2C=not-this.so\n");
    EXPECT_EQ(ConfiguredDriverName(), "ATI_I2C.DLL") << "a file without the key";
    I2cdll32 bus;
    EXPECT_FALSE(bus.OpenI2CBus(ConfiguredDriverName()));
    EXPECT_NE(bus.OpenError().find("ATI_I2C.DLL"), std::string::npos);
}

// XDG_CONFIG_HOME, or HOME/.config when it is unset, comes first, then each absolute
// XDG_CONFIG_DIRS entry, then /etc. The first file found is used even without the key, so the home
// file hides sys1's value; with the key twice, the first wins.
TEST_F(ConfigTest, FoldersAreSearchedInOrderAndNamesIgnoreCase) {
    const std::vector<std::string> folders = ConfigSearchFolders();
    const std::vector<std::string> expected = {(root / "home" / ".config").string(), (root / "sys1").string(),
                                               (root / "sys2").string(), "/etc"};
    EXPECT_EQ(folders, expected);

    Write(root / "sys2" / "ativideo.ini", "[I2CBusDriver]\nI2C=from-sys2.so\n");
    EXPECT_EQ(ConfiguredDriverName(), "from-sys2.so");
    Write(root / "sys1" / "ativideo.ini", "[i2cbusdriver]\ni2c = from-sys1.so\n");
    EXPECT_EQ(ConfiguredDriverName(), "from-sys1.so");
    Write(root / "home" / ".config" / "ativideo.ini", "[Other]\nI2C=not-this.so\n");
    EXPECT_EQ(ConfiguredDriverName(), "ATI_I2C.DLL") << "the first file found is the one used";

    env.Set("XDG_CONFIG_HOME", (root / "user").string());
    Write(root / "user" / "ativideo.ini", "[I2CBUSDRIVER]\nI2C=first.so\nI2C=second.so\n");
    EXPECT_EQ(ConfiguredDriverName(), "first.so");
}

// A path of exactly this length below folder: folders of 100 characters, then
// the leaf's name made up to length with x's in front.
fs::path PathOfLength(const fs::path& folder, std::size_t length, const std::string& leaf) {
    // Appends 100-character folders while more than two of them plus the leaf would still fit, so
    // the file name left over is at most 207 characters. For a 26-character folder and length 511:
    // 485, 384 and 283 exceed 208, so three folders are added, 182 does not; p is 329 long, rest
    // is 181, and the name is 175 x's followed by lib.so.
    std::string p = folder.string();
    while (length - p.size() > 101 + 101 + leaf.size()) p += "/" + std::string(100, 'd');
    const std::size_t rest = length - p.size() - 1;
    return p + "/" + std::string(rest - leaf.size(), 'x') + leaf;
}

// Each name extends the 195-character library path with z's, so a reader or loader that cut the
// name short would load that library. Each case checks that the whole name is read back, that
// loading fails with the expected words, that names of up to 511 characters are tried whole, and
// that RTLD_NOLOAD finds the 195-character library never loaded.
TEST_F(ConfigTest, LongDriverNamesAreReadWholeAndNeverCut) {
    // A library at the first 195 characters of every name below: a reader
    // that cuts long lines would load it.
    const fs::path prefix = PathOfLength(root / "p", 195, "lib.so");
    ASSERT_EQ(prefix.string().size(), 195u);
    fs::create_directories(prefix.parent_path());
    fs::copy_file(RASTEL_RECORDER_PATH, prefix);
    const fs::path ini = root / "home" / ".config" / "ativideo.ini";
    const struct {
        std::size_t length;
        const char* said;
    } cases[] = {{196, "cannot load"}, {511, "cannot load"}, {512, "more than 511"}, {600, "more than 511"}};
    for (const auto& c : cases) {
        const std::string name = prefix.string() + std::string(c.length - 195, 'z');
        Write(ini, "[I2CBusDriver]\nI2C=" + name + "\n");
        EXPECT_EQ(ConfiguredDriverName(), name) << c.length;
        I2cdll32 bus;
        EXPECT_FALSE(bus.OpenI2CBus(ConfiguredDriverName())) << c.length;
        const std::string err = bus.OpenError();
        EXPECT_NE(err.find(c.said), std::string::npos) << c.length << ": " << err;
        if (c.length <= 511) {
            EXPECT_NE(err.find(name), std::string::npos) << "the whole name was tried";
        }
        EXPECT_FALSE(bus.HasLibrary()) << c.length;
        EXPECT_EQ(dlopen(prefix.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << c.length << ": the cut name was loaded";
    }

    // A driver at a 511-character path loads from the file.
    const fs::path longest = PathOfLength(root / "q", 511, "lib.so");
    ASSERT_EQ(longest.string().size(), 511u);
    fs::create_directories(longest.parent_path());
    fs::copy_file(RASTEL_RECORDER_PATH, longest);
    // CRLF line ends and the spaces around '=' and after the value are trimmed, so the
    // 511-character path loads.
    Write(ini, "[I2CBusDriver]\r\nI2C = " + longest.string() + "  \r\n");
    I2cdll32 bus;
    EXPECT_TRUE(bus.OpenI2CBus(ConfiguredDriverName()));
}

// Each case is read twice: FindIniValue gives the value, and IniFile::Parse with Line gives the
// 1-based line it came from. Only the first section of a name is read, ';' and '#' start a comment
// only at the line's start, a byte order mark is skipped, and a NUL byte anywhere leaves nothing
// readable.
TEST(IniText, ReadsAsWindowsDoes) {
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> value;
        std::optional<std::size_t> line;  // where the value was read, for a message that points at it
    } cases[] = {
        {"plain", "[S]\nK=v\n", "v", 2},
        {"names ignore case, value trimmed", "[s]\n k \t= \t a b \r\n", "a b", 2},
        {"no newline at the end", "[S]\nK=v", "v", 2},
        {"first key of the first section", "[S]\nK=1\nK=2\n[S]\nK=3\n", "1", 2},
        {"a later section of the name is not read", "[S]\nX=1\n[S]\nK=3\n", std::nullopt, std::nullopt},
        {"other sections", "[T]\nK=1\n[S]\nK=2\n", "2", 4},
        {"before any section", "K=1\n[S]\n", std::nullopt, std::nullopt},
        {"comments", "[S]\n;K=1\n#K=2\nK=3 ; not a comment\n", "3 ; not a comment", 4},
        {"empty value", "[S]\nK=\n", "", 2},
        {"a value with =", "[S]\nK=a=b\n", "a=b", 2},
        {"byte order mark", "\xEF\xBB\xBF[S]\nK=v\n", "v", 2},
        {"a NUL byte is no text: nothing is read", std::string("[S]\nK=a\0b\n", 10), std::nullopt, std::nullopt},
        {"a NUL byte in another section still is", std::string("[T]\nX=\0\n[S]\nK=v\n", 15), std::nullopt, std::nullopt},
        {"a long line", "[S]\nK=" + std::string(100000, 'x') + "\n", std::string(100000, 'x'), 2},
        {"a broken section header", "[S\nK=1\n", std::nullopt, std::nullopt},
        {"blank lines and CRLF count", "\r\n\r\n[S]\r\n\r\nK=v\r\n", "v", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindIniValue(c.text, "S", "K"), c.value) << c.name;
        const std::optional<IniFile> ini = IniFile::Parse(c.text);
        EXPECT_EQ(ini ? ini->Line("S", "K") : std::nullopt, c.line) << c.name;
    }
}

}  // namespace
}  // namespace rastel
