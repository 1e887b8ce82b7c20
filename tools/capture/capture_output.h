// Where the capture tool's outputs go, and what an interruption leaves behind.
//
// A regular file is written under "<path>.partial" and renamed once complete,
// so its name never holds half a file. Standard output ("-"), a FIFO, a
// character device, or a symlink to one of them, is written in place as the
// show runs: its reader takes the bytes as they come, and renaming a file over
// it would only replace it.
//
// SIGINT, SIGTERM and SIGHUP stop the helper programs, remove every partial
// file and end the tool with 128 plus the signal's number (130, 143, 129).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// True for "-" and for what is, or leads by symlinks to, a FIFO or a character device.
bool isStreamed(const std::string& path);

// Throws std::runtime_error "<path>: <what> (<errno's reason>)"; no reason when errno is 0.
[[noreturn]] void failWithErrno(const std::string& path, const std::string& what);

class OutputFile {
  public:
    // Opens the output; throws std::runtime_error with the reason, also when
    // the path is a folder.
    explicit OutputFile(std::string path);
    // Not committed: a partial file is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool streamed() const { return streamed_; }
    const std::string& path() const { return path_; }
    // What is written: the partial file, or the output itself when streamed.
    const std::string& writtenPath() const { return written_; }
    std::FILE* get() { return file_; }

    void write(const void* data, std::size_t size);
    // Writes over bytes already written, from `offset`; a streamed output cannot.
    void rewrite(long offset, const void* data, std::size_t size);
    // Closes the file, keeping the partial name (another program may write it next).
    void close();
    // Closes the file and gives it its name.
    void commit();

  private:
    std::string path_, written_;
    std::FILE* file_ = nullptr;
    bool streamed_ = false;
    bool committed_ = false;
    int slot_ = -1;
};

// From now on SIGINT, SIGTERM and SIGHUP end the tool as described at the top.
void cleanUpOnSignals();

// Holds SIGINT, SIGTERM and SIGHUP back while it lives.
class SignalBlock {
  public:
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
};
// A helper program that a signal must stop (SIGKILL) before its output is
// removed. Start it and call watchChild under one SignalBlock, so that no
// signal falls between its start and its registration; forget it once it has
// ended but before it is reaped, so that its number is never reused meanwhile.
void watchChild(pid_t child);
void forgetChild(pid_t child);
