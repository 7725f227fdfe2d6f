#include "common/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace rastel {

namespace {

constexpr int kMostLinks = 40;  // the kernel's own limit (ELOOP)

std::string Reason(int error) { return std::strerror(error); }

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A link that MayFollowLink lets the user follow: its text. subject
// names it in the reason ("it is", "/tmp/x is").
bool ReadTrustedLink(int folder, const std::string& name, const struct stat& link, const std::string& subject, int& links,
                     std::string& text, std::string& why) {
    if (++links > kMostLinks) return why = Reason(ELOOP), false;
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) return why = Reason(errno), false;
    if (!MayFollowLink(holder, link, ::geteuid())) {
        why = subject + " a link made by another user (uid " + std::to_string(link.st_uid) +
              ") in a folder that anyone may write (sticky): not followed";
        return false;
    }
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return why = Reason(errno), false;
    if (static_cast<std::size_t>(length) >= sizeof buffer) return why = Reason(ENAMETOOLONG), false;
    text.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// The folder path names, held open (O_PATH: a folder that may be written
// but not read still takes files), relative to base. Each name on the way
// is looked up in the folder before it, never by the whole path, so that
// each link on the way is seen and followed by the rule, however the
// kernel's sysctl is set; a folder swapped for a link meanwhile is not
// entered (O_NOFOLLOW).
bool OpenFolderPath(int base, const std::string& path, int& links, int& folder, std::string& why) {
    const bool absolute = path.starts_with('/');
    folder = ::openat(absolute ? AT_FDCWD : base, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return why = Reason(errno), false;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, slash - at), shown = path.substr(0, slash);
        at = slash + 1;
        if (name.empty() || name == ".") continue;
        int next = -1;
        struct stat st {};
        if (name != ".." && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            std::string text;
            const bool followed = ReadTrustedLink(folder, name, st, shown + " is", links, text, why) &&
                                  OpenFolderPath(folder, text, links, next, why);
            if (!followed) return CloseFd(folder), false;
        } else {
            next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                why = Reason(errno);
                return CloseFd(folder), false;
            }
        }
        ::close(folder);
        folder = next;
    }
    return true;
}

// path's folder, held open, and its last name; "x/" names x itself.
bool OpenFolderOf(int base, const std::string& path, int& links, int& folder, std::string& name, std::string& why) {
    const std::size_t slash = path.rfind('/');
    const std::string where = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) name.push_back('.');
    return OpenFolderPath(base, where, links, folder, why);
}

// How a walk along a path's links ended.
enum class End {
    Nothing,  // no entry at the name: one may be made there
    Entry,    // an entry that is no link
    Kernel,   // a link of the kernel's own whose text names no file ("pipe:[7]" in /proc/self/fd): only the kernel can follow it
};

// Follows path link by link, each by MayFollowLink, as far as the entry
// it ends at: the folder that holds it (held open), its name there and its
// lstat (its stat for End::Kernel). Whatever a link's text says, what the
// walk ends at is one lstat away: no name is looked up twice between the
// check and its use except through a link the rule trusts, which only the
// user or the folder's owner can replace.
bool Walk(const std::string& path, int& folder, std::string& name, struct stat& st, End& end, std::string& why) {
    int links = 0;
    if (!OpenFolderOf(AT_FDCWD, path, links, folder, name, why)) return false;
    std::string where = path;  // the link being looked at, for the reason
    for (;;) {
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return end = End::Nothing, true;
            return why = Reason(errno), false;
        }
        if (!S_ISLNK(st.st_mode)) return end = End::Entry, true;
        std::string text;
        if (!ReadTrustedLink(folder, name, st, where == path ? "it is" : where + " is", links, text, why)) return false;
        int next = -1;
        std::string nextName, nextWhy;
        const bool opened = OpenFolderOf(folder, text, links, next, nextName, nextWhy);
        // A folder on the way that is not there, or a link on the way that
        // the rule refuses: never left to the kernel to follow.
        if (!opened) return why = nextWhy, false;
        struct stat there {}, through {};
        if (::fstatat(next, nextName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
            ::fstatat(folder, name.c_str(), &through, 0) == 0) {
            // Nothing by that name, yet the kernel finds something: one of
            // its own links, whose text is no file name at all. (Nothing
            // for either is a dangling link: its file is made.)
            CloseFd(next);
            st = through;
            return end = End::Kernel, true;
        }
        ::close(folder);
        folder = next;
        name = nextName;
        where = text.starts_with('/') || where.rfind('/') == std::string::npos ? text : where.substr(0, where.rfind('/') + 1) + text;
    }
}

// A name of its own beside name: name.XXXXXX, made with O_EXCL, so that
// nothing there (a link least of all) is opened instead. mode: the old
// file's, or -1 for a new one's (0666 less the umask).
int MakeTemporary(int folder, const std::string& name, int mode, std::string& temporary, std::string& why) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            why = Reason(errno ? errno : EIO);
            return -1;
        }
        // Room for the suffix within a name's 255 bytes.
        temporary = name.substr(0, 240) + ".";
        for (unsigned char r : random) temporary += kLetters[r % (sizeof kLetters - 1)];
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                mode < 0 ? 0666 : 0600);
        if (fd >= 0) {
            if (mode >= 0) (void)::fchmod(fd, static_cast<mode_t>(mode));  // as QSaveFile: the old mode where it may be had
            return fd;
        }
        if (errno != EEXIST) break;
    }
    why = Reason(errno);
    temporary.clear();
    return -1;
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Written, on the disk and closed: 0, or the errno of what failed (a full
// or network file system may say so only here). fd is closed either way.
int WriteAndClose(int& fd, std::string_view bytes) {
    int error = WriteAll(fd, bytes);
    if (!error && ::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;  // EINVAL: no syncing there
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    fd = -1;
    return error;
}

// bytes in a temporary file beside name, renamed over it once whole.
bool ReplaceWhole(int folder, const std::string& name, int mode, std::string_view bytes, std::string& why) {
    std::string temporary;
    int fd = MakeTemporary(folder, name, mode, temporary, why);
    if (fd < 0) return false;
    if (const int error = WriteAndClose(fd, bytes)) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return why = Reason(error), false;
    }
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        why = Reason(errno);
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace

bool MayFollowLink(const struct stat& folder, const struct stat& link, uid_t user) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) != kShared || link.st_uid == user || link.st_uid == folder.st_uid;
}

OutputFile::~OutputFile() { Close(); }

void OutputFile::Close() {
    CloseFd(fd_);
    if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    CloseFd(folder_);
}

bool OutputFile::Open(const std::string& path, std::string& why) {
    Close();
    if (path.empty()) return why = "no file name", false;
    int folder = -1;
    std::string name;
    struct stat st {};
    End end = End::Nothing;
    if (!Walk(path, folder, name, st, end, why)) return CloseFd(folder), false;
    if (end != End::Nothing && S_ISDIR(st.st_mode)) return CloseFd(folder), why = "it is a folder", false;
    if (end == End::Kernel || (end == End::Entry && !S_ISREG(st.st_mode))) {
        // Written in place: renaming over a device would replace the node.
        fd_ = ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (end == End::Entry ? O_NOFOLLOW : 0));
        const int error = errno;
        CloseFd(folder);
        return fd_ >= 0 || (why = Reason(error), false);
    }
    fd_ = MakeTemporary(folder, name, end == End::Entry ? static_cast<int>(st.st_mode & 07777) : -1, temporary_, why);
    if (fd_ < 0) return CloseFd(folder), false;
    folder_ = folder;
    name_ = name;
    return true;
}

bool OutputFile::Commit(std::string_view bytes, std::string& why) {
    if (fd_ < 0) return why = "it was not opened", false;
    const int error = WriteAndClose(fd_, bytes);
    if (!error && !temporary_.empty() && ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        why = Reason(errno);
        Close();
        return false;
    }
    if (!error) temporary_.clear();
    Close();
    return error == 0 || (why = Reason(error), false);
}

void OutputFile::Abandon() { Close(); }

OutputFolder::~OutputFolder() { Close(); }

void OutputFolder::Close() {
    CloseFd(fd_);
    CloseFd(parent_);
}

bool OutputFolder::Open(const std::string& path, std::string& why) {
    Close();
    if (path.empty()) return why = "no folder name", false;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    int folder = -1;
    struct stat st {};
    End end = End::Nothing;
    if (!Walk(trimmed, folder, name_, st, end, why)) return CloseFd(folder), false;
    int error = 0;
    if (end == End::Nothing) {
        // Made with the first file, so that a survey that finds nothing to
        // write (or no tuner) leaves no empty folder; where it goes is
        // checked now.
        parent_ = folder;
        if (::faccessat(parent_, ".", W_OK | X_OK, 0) != 0) error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        CloseFd(folder);
        return why = "it is not a folder", false;
    } else {
        // What was checked is what is opened: no link there is followed now,
        // but for the kernel's own.
        fd_ = ::openat(folder, name_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (end == End::Kernel ? 0 : O_NOFOLLOW));
        error = fd_ < 0 ? errno : 0;
        CloseFd(folder);
        // A read-only file system, or a folder of someone else's: found
        // now rather than after the work.
        if (!error && ::faccessat(fd_, ".", W_OK | X_OK, 0) != 0) error = errno;
    }
    if (error) {
        Close();
        return why = error == ELOOP || error == ENOTDIR ? "it is not a folder" : Reason(error), false;
    }
    return true;
}

bool OutputFolder::Made(std::string& why) {
    if (fd_ >= 0) return true;
    if (parent_ < 0) return why = "it was not opened", false;
    if (::mkdirat(parent_, name_.c_str(), 0777) != 0 && errno != EEXIST) return why = Reason(errno), false;
    fd_ = ::openat(parent_, name_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    CloseFd(parent_);
    if (fd_ < 0) return why = error == ELOOP || error == ENOTDIR ? "it is not a folder" : Reason(error), false;
    return true;
}

bool OutputFolder::Write(const std::string& name, std::string_view bytes, std::string& why) {
    if (!Made(why)) return false;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return why = "not a file name", false;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return why = "a link is there: left as it is, not followed", false;
        if (!S_ISREG(st.st_mode)) return why = "something other than a file is there: left as it is", false;
        if (st.st_uid != ::geteuid()) {
            return why = "a file of another user's (uid " + std::to_string(st.st_uid) + ") is there: left as it is", false;
        }
        return ReplaceWhole(fd_, name, static_cast<int>(st.st_mode & 07777), bytes, why);
    }
    if (errno != ENOENT) return why = Reason(errno), false;
    int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return why = Reason(errno), false;
    if (const int error = WriteAndClose(fd, bytes)) {
        ::unlinkat(fd_, name.c_str(), 0);  // made just now, and in a sticky folder no one else's to replace
        return why = Reason(error), false;
    }
    return true;
}

bool OutputFolder::WriteNew(const std::string& stem, const std::string& extension, std::string_view bytes,
                            std::string& name, std::string& why) {
    if (!Made(why)) return false;
    if (stem.empty() || (stem + extension).find('/') != std::string::npos) return why = "not a file name", false;
    std::string temporary;
    int fd = MakeTemporary(fd_, "." + stem, -1, temporary, why);
    if (fd < 0) return false;
    if (const int error = WriteAndClose(fd, bytes)) {
        ::unlinkat(fd_, temporary.c_str(), 0);
        return why = Reason(error), false;
    }
    // A link takes a name only where none is, in one step: whatever came to
    // be there meanwhile stays.
    int error = EEXIST;
    for (int n = 1; n <= 1000 && error == EEXIST; ++n) {
        name = stem;
        if (n > 1) name.append("-").append(std::to_string(n));
        name.append(extension);
        error = ::linkat(fd_, temporary.c_str(), fd_, name.c_str(), 0) == 0 ? 0 : errno;
    }
    ::unlinkat(fd_, temporary.c_str(), 0);
    if (error) name.clear();
    return error == 0 || (why = Reason(error), false);
}

}  // namespace rastel
