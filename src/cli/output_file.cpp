// Where -o sends what a command writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "cli/cli.h"

namespace rastel::cli {

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

// A file, or a name that is not there yet, is written through QSaveFile: a
// temporary file of its own making (O_EXCL, a random name) in the same
// folder, renamed over the old one only once it is whole, with the old one's
// mode. Anything else (a device, a FIFO, /dev/stdout) is written in place:
// renaming over it would replace the node itself.
bool OutputFile::Open(const std::string& path, std::string& why) {
    path_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return why = path + " is a folder", false;
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return why = "cannot write " + path + ": " + std::strerror(errno), false;
        return true;
    }
    file_ = std::make_unique<QSaveFile>(QString::fromLocal8Bit(path.c_str()));
    if (!file_->open(QIODevice::WriteOnly)) {
        why = "cannot write " + path + ": " + file_->errorString().toStdString();
        file_.reset();
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string_view bytes, std::string& why) {
    if (fd_ >= 0) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return why = "cannot write " + path_ + ": " + std::strerror(n < 0 ? errno : EIO), false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    if (!file_) return why = "cannot write " + path_ + ": it was not opened", false;
    if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file_->commit()) {
        why = "cannot write " + path_ + ": " + file_->errorString().toStdString();
        return false;
    }
    return true;
}

void OutputFile::Abandon() {
    if (file_) file_->cancelWriting();
    file_.reset();
}

}  // namespace rastel::cli
