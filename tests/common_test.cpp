#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/format_freq.h"
#include "common/json_string.h"
#include "common/output_file.h"
#include "common/sys.h"
#include "exact_decimal.h"

namespace rastel {
namespace {

TEST(FormatFreq, FourDecimalsHalfAwayFromZeroThenTrimmed) {
    const struct {
        double mhz;
        const char* text;
    } cases[] = {
        {48.25, "48.25"},     {170, "170"},         {855.25, "855.25"},     {0.0625, "0.0625"},
        {48.28125, "48.2813"}, {48.3125, "48.3125"}, {169.9375, "169.9375"}, {855.24, "855.24"},
        {170.01, "170.01"},   {0, "0"},             {0.00005, "0.0001"},    {0.00004, "0"},
        {99.99996, "100"},    {-48.28125, "-48.2813"}, {1234567890123.5, "1234567890123.5"},
        // The double's own value decides, not its shortest text: these two lie
        // just below a half and round down.
        {(170 - 48.25) * (2 / 10000.0) + 48.25, "48.2743"},  // band 1, two arrow clicks
        {(855.25 - 450) * (38 / 10000.0) + 450, "451.5399"},  // band 3, position 38
        {1.00005, "1.0001"},  // the double lies just above the half
        {1e300, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
                "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689"
                "53234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFreq(c.mhz), testing::ReferenceFormatFreq(c.mhz)) << c.mhz << ": the reference itself";
        EXPECT_EQ(FormatFreq(c.mhz), c.text) << c.mhz;
    }
}

TEST(ByteToHex, TwoUpperCaseDigits) {
    EXPECT_EQ(ByteToHex(0xC0), "C0");
    EXPECT_EQ(ByteToHex(0x00), "00");
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
}

}  // namespace
}  // namespace rastel

namespace rastel {
namespace {

// Every string the rooms without Qt write as JSON, through jq-readable forms.
TEST(JsonString, ControlCharactersEscapedAndNothingButUtf8Written) {
    const struct {
        const char* name;
        std::string text, json;
    } cases[] = {
        {"plain", "E5", "\"E5\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"the short escapes", "\n\r\t", "\"\\n\\r\\t\""},
        {"other control characters", std::string("\x01\x1f\0x", 4), "\"\\u0001\\u001f\\u0000x\""},
        {"UTF-8 passes", "Kanál ž €", "\"Kanál ž €\""},
        {"a four-byte character passes", "\xF0\x9F\x93\xBA", "\"\xF0\x9F\x93\xBA\""},
        {"Latin-2 bytes are no UTF-8", "Kan\xE1l", "\"Kan\\ufffdl\""},
        {"a cut sequence", "\xE2\x82", "\"\\ufffd\\ufffd\""},
        {"an overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"a surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.name;
}

}  // namespace
}  // namespace rastel

namespace rastel {
namespace {

namespace fs = std::filesystem;

// The kernel's fs.protected_symlinks, case by case (fs/namei.c, may_follow_link).
TEST(MayFollowLink, TheKernelsRuleForSharedFolders) {
    constexpr uid_t kMe = 1000, kOther = 65534, kRoot = 0;
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"/tmp: another user's link", 01777, kRoot, kOther, false},
        {"/tmp: my own link", 01777, kRoot, kMe, true},
        {"/tmp: the folder owner's link", 01777, kRoot, kRoot, true},
        {"a shared folder of the link's maker", 01777, kOther, kOther, true},
        {"sticky, not writable by all", 01775, kRoot, kOther, true},
        {"writable by all, not sticky", 0777, kRoot, kOther, true},
        {"a private folder", 0700, kMe, kOther, true},
    };
    for (const auto& c : cases) {
        struct stat folder {}, link {};
        folder.st_mode = S_IFDIR | c.folderMode;
        folder.st_uid = c.folderOwner;
        link.st_mode = S_IFLNK | 0777;
        link.st_uid = c.linkOwner;
        EXPECT_EQ(MayFollowLink(folder, link, kMe), c.followed) << c.name;
    }
}

// A folder of the test's own, removed with all in it.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rastel-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
    }
    void TearDown() override { fs::remove_all(base); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // A folder of that mode (chmod: the umask would take the sticky and the others' bits).
    fs::path Folder(const std::string& name, mode_t mode) {
        const fs::path p = base / name;
        fs::create_directories(p);
        ::chmod(p.c_str(), mode);
        return p;
    }
    static std::size_t Entries(const fs::path& p) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
    }
    static bool Root() { return ::geteuid() == 0; }

    fs::path base;
};

constexpr uid_t kNobody = 65534;

// A link at the name: followed by the kernel's rule, each link of a chain
// checked, and the file it names replaced whole, the link left a link. A
// link another user planted in a shared folder is refused, and nothing it
// names is written or made.
TEST_F(FilesTest, OutputFileFollowsALinkOnlyByTheKernelsRule) {
    const uid_t me = ::geteuid();
    enum class Via {
        Name,    // the link is at the name written
        Chain,   // my link at the name, to the link of linkOwner's beside it
        Folder,  // the link of linkOwner's is the folder on the way to the name: shared/dir -> kept
    };
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool dangling;
        Via via;
        bool followed;
    } cases[] = {
        {"my link in a shared folder", 01777, me, me, false, Via::Name, true},
        {"my dangling link in a shared folder: its file is made", 01777, me, me, true, Via::Name, true},
        {"my link as a folder on the way, in a shared folder", 01777, me, me, false, Via::Folder, true},
        {"another user's link in a shared folder", 01777, 0, kNobody, false, Via::Name, false},
        {"another user's dangling link in a shared folder", 01777, 0, kNobody, true, Via::Name, false},
        {"my link to another user's in a shared folder", 01777, 0, kNobody, false, Via::Chain, false},
        {"another user's link as a folder on the way, in a shared folder", 01777, 0, kNobody, false, Via::Folder, false},
        {"another user's link in a folder writable by all, not sticky", 0777, 0, kNobody, false, Via::Name, true},
        {"the folder owner's link in the folder owner's shared folder", 01777, kNobody, kNobody, false, Via::Name, true},
    };
    int skipped = 0, index = 0;
    for (const auto& c : cases) {
        if (!Root() && (c.linkOwner != me || c.folderOwner != me)) {
            ++skipped;
            continue;
        }
        const fs::path kept = Folder("kept" + std::to_string(index), 0700);
        const fs::path folder = Folder("shared" + std::to_string(index++), c.folderMode);
        if (Root()) {
            ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        }
        const fs::path target = kept / "target";
        if (!c.dangling) Put(target, "secret\n");
        const fs::path planted = c.via == Via::Name ? folder / "stations.csv" : c.via == Via::Chain ? folder / "planted" : folder / "dir";
        const fs::path path = c.via == Via::Folder ? planted / "target" : folder / "stations.csv";
        fs::create_symlink(c.via == Via::Folder ? kept : target, planted);
        if (Root()) {
            ASSERT_EQ(::lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
        }
        if (c.via == Via::Chain) fs::create_symlink(planted, path);

        OutputFile file;
        std::string why;
        const bool written = file.Open(path.string(), why) && file.Commit("new\n", why);
        EXPECT_EQ(written, c.followed) << c.name << ": " << why;
        EXPECT_TRUE(fs::is_symlink(planted)) << c.name << ": the link stays a link";
        EXPECT_EQ(Entries(folder), c.via == Via::Chain ? 2u : 1u) << c.name << ": no temporary file left";
        if (c.followed) {
            EXPECT_EQ(Read(target), "new\n") << c.name;
        } else {
            EXPECT_NE(why.find((c.via == Via::Name ? std::string("it is") : planted.string() + " is") +
                               " a link made by another user (uid 65534) in a folder that anyone may write"),
                      std::string::npos)
                << c.name << ": " << why;
            EXPECT_EQ(fs::exists(target), !c.dangling) << c.name << ": nothing made where it points";
            if (!c.dangling) {
                EXPECT_EQ(Read(target), "secret\n") << c.name;
            }
            EXPECT_EQ(Entries(kept), c.dangling ? 0u : 1u) << c.name;
        }
    }
    if (skipped) GTEST_SKIP() << skipped << " cases need root, to make links as another user (uid 65534)";
}

// The thumbnails' folder: checked before the work, made with its first
// file; a file there only ever made new or an earlier run's own replaced.
TEST_F(FilesTest, OutputFolderIsCheckedFirstAndTakesOnlyFilesOfItsOwn) {
    Put(base / "afile", "x");
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    const struct {
        std::string path, why;  // why empty: opened
    } folders[] = {
        {(base / "afile").string(), "it is not a folder"},
        {(base / "fifo").string(), "it is not a folder"},
        {"/dev/full", "it is not a folder"},
        {(base / "missing/thumbs").string(), "No such file or directory"},
        {(base / "afile/thumbs").string(), "Not a directory"},
        {(base / "new").string(), ""},
        {(base / "new2/").string(), ""},
    };
    for (const auto& f : folders) {
        OutputFolder folder;
        std::string why;
        EXPECT_EQ(folder.Open(f.path, why), f.why.empty()) << f.path << ": " << why;
        EXPECT_EQ(why, f.why) << f.path;
    }
    EXPECT_FALSE(fs::exists(base / "new")) << "made with its first file, not before";

    OutputFolder folder;
    std::string why;
    ASSERT_TRUE(folder.Open((base / "thumbs").string(), why)) << why;
    EXPECT_TRUE(folder.Write("0175.2500MHz-E5.png", "first", why)) << why;
    const fs::path thumbs = base / "thumbs";
    EXPECT_EQ(Read(thumbs / "0175.2500MHz-E5.png"), "first");

    // An earlier run's own file: replaced by a new one with its mode.
    const fs::path earlier = thumbs / "0182.2500MHz-E6.png";
    Put(earlier, "earlier");
    ::chmod(earlier.c_str(), 0640);
    struct stat before {}, after {};
    ::stat(earlier.c_str(), &before);
    EXPECT_TRUE(folder.Write("0182.2500MHz-E6.png", "second", why)) << why;
    ::stat(earlier.c_str(), &after);
    EXPECT_EQ(Read(earlier), "second");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over it, not the old one rewritten";

    // A link, even the user's own, is never written through.
    Put(base / "elsewhere", "kept");
    fs::create_symlink(base / "elsewhere", thumbs / "0471.2500MHz-21.png");
    EXPECT_FALSE(folder.Write("0471.2500MHz-21.png", "third", why));
    EXPECT_EQ(why, "a link is there: left as it is, not followed");
    EXPECT_EQ(Read(base / "elsewhere"), "kept");
    ASSERT_EQ(::mkfifo((thumbs / "0300.0000MHz.png").c_str(), 0600), 0);
    EXPECT_FALSE(folder.Write("0300.0000MHz.png", "fourth", why));
    EXPECT_EQ(why, "something other than a file is there: left as it is");
    EXPECT_EQ(Entries(thumbs), 4u) << "no temporary file left";

    if (!Root()) GTEST_SKIP() << "another user's file and a planted folder link need root";
    const fs::path others = thumbs / "0855.2500MHz-69.png";
    Put(others, "theirs");
    ASSERT_EQ(::chown(others.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(folder.Write("0855.2500MHz-69.png", "fifth", why));
    EXPECT_EQ(why, "a file of another user's (uid 65534) is there: left as it is");
    EXPECT_EQ(Read(others), "theirs");

    // The folder itself as a link planted in a shared folder.
    const fs::path shared = Folder("shared", 01777);
    const fs::path hidden = Folder("hidden", 0700);
    fs::create_symlink(hidden, shared / "thumbs");
    ASSERT_EQ(::lchown((shared / "thumbs").c_str(), kNobody, kNobody), 0);
    OutputFolder planted;
    EXPECT_FALSE(planted.Open((shared / "thumbs").string(), why));
    EXPECT_EQ(why, "it is a link made by another user (uid 65534) in a folder that anyone may write (sticky): not followed");
}

// The window's snapshots: each a name no file has yet, whatever is there
// (a file, a link, even a dangling one) left as it is.
TEST_F(FilesTest, OutputFolderWritesANewFileBesideWhatIsThere) {
    const fs::path shots = base / "shots";
    fs::create_directory(shots);
    Put(shots / "snap.png", "kept");
    fs::create_symlink(base / "nowhere", shots / "snap-2.png");
    OutputFolder folder;
    std::string why, name;
    ASSERT_TRUE(folder.Open(shots.string(), why)) << why;
    const struct {
        const char* bytes;
        const char* name;
    } writes[] = {{"first", "snap-3.png"}, {"second", "snap-4.png"}};
    for (const auto& w : writes) {
        EXPECT_TRUE(folder.WriteNew("snap", ".png", w.bytes, name, why)) << why;
        EXPECT_EQ(name, w.name);
        EXPECT_EQ(Read(shots / w.name), w.bytes);
    }
    EXPECT_EQ(Read(shots / "snap.png"), "kept");
    EXPECT_TRUE(fs::is_symlink(shots / "snap-2.png"));
    EXPECT_FALSE(fs::exists(base / "nowhere")) << "the link not followed";
    EXPECT_EQ(Entries(shots), 4u) << "no temporary file left";
    EXPECT_FALSE(folder.WriteNew("a/b", ".png", "x", name, why));
    EXPECT_EQ(why, "not a file name");
}

}  // namespace
}  // namespace rastel
