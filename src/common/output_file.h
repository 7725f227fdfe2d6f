#pragma once
// Files the program writes where the user asked: -o, the survey's
// thumbnails, the windows' Save as. Qt-free, so that both faces write them
// by the same rules.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace rastel {

// The kernel's rule for links in shared folders (fs.protected_symlinks),
// kept by the program itself whatever the sysctl says: in a folder that is
// sticky and writable by all (/tmp), a link is followed only when the user
// or the folder's owner made it. Elsewhere every link is followed.
bool MayFollowLink(const struct stat& folder, const struct stat& link, uid_t user);

// A file written whole or not at all. Opened before the work, so that a
// folder that is not there or cannot be written is found before it; a file
// (or a name that is not there yet) is written to a temporary file of its
// own (O_EXCL, a random name) in the same folder and renamed over the old
// one only once it is whole, with the old one's mode; anything else (a
// device, a FIFO, /dev/stdout) is written in place. A link is followed to
// what it names, link by link, each by MayFollowLink: the file replaced is
// the one the link names, not the link.
// Each why is the reason alone ("No such file or directory"); the caller
// names the file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // a temporary file not committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& path, std::string& why);
    bool Commit(std::string_view bytes, std::string& why);
    // The work did not finish: the file stays as it was, and no temporary
    // file is left.
    void Abandon();

private:
    void Close();

    int folder_ = -1;        // where the temporary file and the file are
    std::string name_;       // the file's name there
    std::string temporary_;  // the temporary file's name there; empty: written in place
    int fd_ = -1;
};

// A folder that the program fills with files of its own naming (the
// survey's thumbnails), made with its first file when it is not there. It
// is checked when it is opened, before the work, and held open (or the
// folder it goes in), so that the files go where it was checked. A file is only ever made new (O_EXCL, never through
// a link) or replaces an earlier run's own file: a link, or another user's
// file, at one of the names is left as it is and said.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    bool Open(const std::string& path, std::string& why);
    // name is a plain file name, no '/'.
    bool Write(const std::string& name, std::string_view bytes, std::string& why);
    // A file of a name not yet taken, whole or not at all, never replacing
    // anything: stem + extension, else stem-2 + extension and on (the
    // window's snapshots, two in the same second). name: the one taken.
    bool WriteNew(const std::string& stem, const std::string& extension, std::string_view bytes, std::string& name,
                  std::string& why);

private:
    void Close();
    bool Made(std::string& why);

    int fd_ = -1;
    int parent_ = -1;   // until the folder is made: where it goes
    std::string name_;  // and its name there
};

}  // namespace rastel
