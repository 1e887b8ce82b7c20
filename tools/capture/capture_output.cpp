/*
 * Gives each output an all-or-nothing life: bytes go to a partial name, and only a commit renames
 * it to the real one. An output dropped before that removes its partial file in the destructor.
 * Since a fatal signal runs no destructors, partial names and helper process ids are also kept in
 * static tables, which the signal handler walks to do the same clean-up. Streamed outputs skip the
 * partial name, the table and the rename.
 */
#include "tools/capture/capture_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// What the signal handler may touch: fixed slots filled before they are
// marked used, and only read there. A slot is freed after its file is renamed
// or removed, so a signal in between unlinks a name that is already gone.
constexpr int kPartialSlots = 8;  // log, sound, video and its two tracks, one frame
constexpr int kChildSlots = 2;    // the encoder, the muxer

struct PartialSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
PartialSlot partials[kPartialSlots];
std::atomic<pid_t> children[kChildSlots];

// Returns -1 for a path too long for the slot; that file is still written, but a signal will not
// remove it. The check and the later store are separate steps, so claims must not run in parallel.
int claimPartialSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kPartialSlots; ++i) {
        if (partials[i].used.load()) continue;
        std::memcpy(partials[i].path, path.c_str(), path.size() + 1);
        partials[i].used.store(true);
        return i;
    }
    throw std::logic_error("more partial files than slots");
}

void freePartialSlot(int slot) {
    if (slot >= 0) partials[slot].used.store(false);
}

const int kCleanUpSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Children are killed and collected first, so none is still writing when the files are unlinked.
// Only async-signal-safe calls are allowed here, hence _exit, which skips destructors and stdio
// flushing. SIGINT (2) gives exit status 130.
extern "C" void cleanUpAndExit(int signal) {
    for (std::atomic<pid_t>& child : children) {
        const pid_t pid = child.load();
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (PartialSlot& slot : partials)
        if (slot.used.load()) unlink(slot.path);
    _exit(128 + signal);
}

}  // namespace

bool isStreamed(const std::string& path) {
    if (path == "-") return true;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

// Reads errno before building strings can change it. Callers zero errno beforehand, so a stale
// error is not reported; zero leaves out the parentheses.
void failWithErrno(const std::string& path, const std::string& what) {
    const int error = errno;
    throw std::runtime_error(path + ": " + what +
                             (error ? std::string(" (") + std::strerror(error) + ")" : ""));
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    streamed_ = isStreamed(path_);
    errno = 0;
    if (path_ == "-") {
        written_ = "standard output";
        file_ = stdout;
        return;
    }
    struct stat info;
    if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = 0;
        failWithErrno(path_, "is a folder, not a file");
    }
    written_ = streamed_ ? path_ : path_ + ".partial";
    // Claimed before the file is created, so a signal right after fopen already finds the name.
    if (!streamed_) slot_ = claimPartialSlot(written_);
    errno = 0;
    file_ = std::fopen(written_.c_str(), "wb");
    if (!file_) {
        const int error = errno;
        freePartialSlot(slot_);
        errno = error;
        failWithErrno(path_, "cannot create");
    }
}

OutputFile::~OutputFile() {
    if (file_ && file_ != stdout) std::fclose(file_);
    if (!streamed_ && !committed_) std::remove(written_.c_str());
    freePartialSlot(slot_);
}

void OutputFile::write(const void* data, std::size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) failWithErrno(path_, "cannot write");
}

void OutputFile::rewrite(long offset, const void* data, std::size_t size) {
    if (streamed_) throw std::logic_error(path_ + ": a streamed output cannot be rewritten");
    errno = 0;
    if (std::fseek(file_, offset, SEEK_SET) != 0) failWithErrno(path_, "cannot write");
    write(data, size);
}

// A second call does nothing, which lets a caller close, read the partial file, and commit later.
void OutputFile::close() {
    if (!file_) return;
    errno = 0;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // Kept because fclose may overwrite the errno of a failed flush.
    const int error = errno;
    if (file_ != stdout && std::fclose(file_) != 0) ok = false;
    // Cleared before any throw, so the destructor does not close the file twice.
    file_ = nullptr;
    if (!ok) {
        if (error) errno = error;
        failWithErrno(path_, "cannot write");
    }
}

void OutputFile::commit() {
    close();
    if (!streamed_) {
        errno = 0;
        if (std::rename(written_.c_str(), path_.c_str()) != 0)
            failWithErrno(path_, "cannot rename into place");
    }
    // Reached only after a successful rename; until then the destructor still removes the partial
    // file.
    committed_ = true;
    freePartialSlot(slot_);
    slot_ = -1;
}

void cleanUpOnSignals() {
    struct sigaction action = {};
    action.sa_handler = cleanUpAndExit;
    sigfillset(&action.sa_mask);
    for (int signal : kCleanUpSignals) sigaction(signal, &action, nullptr);
}

SignalBlock::SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanUpSignals) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// Unblocks outright instead of restoring the earlier mask, so an inner block would end an outer
// one. A signal held meanwhile is delivered here.
SignalBlock::~SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanUpSignals) sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void watchChild(pid_t child) {
    for (std::atomic<pid_t>& slot : children) {
        // Set afresh for each slot, since a failed exchange overwrites it with the slot's value.
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, child)) return;
    }
    throw std::logic_error("more helper programs than slots");
}

void forgetChild(pid_t child) {
    for (std::atomic<pid_t>& slot : children) {
        pid_t mine = child;
        slot.compare_exchange_strong(mine, 0);
    }
}
