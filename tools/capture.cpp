// The capture tool (installed as spiralux-capture): runs the whole show
// offline, frame-exact, and writes what the viewer would see and hear.
//
//   spiralux-capture [--log FILE] [--frames DIR] [--audio FILE.wav] [--video FILE.mp4|FILE.mkv]
//                [--from SECONDS] [--to SECONDS]
//
// The show always runs from its start, so every state is the real one;
// --from and --to only limit what is written. Every output is written under a
// temporary name and renamed once complete.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/png_io.h"
#include "tools/show_capture.h"

// Turns one full run of the show into the chosen files. main parses the options, builds an
// Outputs, and hands captureShow two hooks that pass each frame and block of sound to it; Outputs
// drops what lies outside the chosen span and forwards the rest to PartialFile, WavWriter, the PNG
// writer or a running ffmpeg. A video takes two ffmpeg runs: one encodes pictures from a pipe
// during the show, the second joins the finished picture track with the sound. Outputs::finish
// must come last, after the show has reached its end, because only then do files take their final
// names.
extern char** environ;

namespace {

constexpr int kVideoScale = 4;  // 1280x960: whole pixels, and each one a whole 2x2 chroma block

struct Options {
    std::string log, frames, audio, video;
    double from = 0;
    std::optional<double> to;
};

// The name the tool was started by, in its messages.
std::string program = "spiralux-capture";

// The second line is indented by the width of "usage: " plus the name plus a space, hence size +
// 8: the 16 letters of spiralux-capture give 24 spaces, and the options line up under any name.
std::string usage() {
    return "usage: " + program + " [--log FILE] [--frames DIR] [--audio FILE.wav]\n" +
           std::string(program.size() + 8, ' ') +
           "[--video FILE.mp4|FILE.mkv] [--from SECONDS] [--to SECONDS]\n";
}

// Exits at once without unwinding the caller's locals, so a PartialFile alive at that point would
// leave its temporary file behind. Use it only before any output is opened; later errors must be
// thrown.
[[noreturn]] void usageError(const std::string& message) {
    std::cerr << program << ": " << message << "\n" << usage();
    std::exit(2);
}

double parseSeconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "1.5" passes, while "1.5s" leaves end at the "s" and is
    // refused. errno catches values out of double's range, and isfinite catches "inf" and "nan",
    // which strtod accepts.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0)
        usageError(option + " takes a number of seconds, not \"" + text + "\"");
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        if (name == "--help" || name == "-h") {
            std::cout
                << "Runs the whole show offline and writes it as a log, frames, sound or video.\n"
                << usage();
            std::exit(0);
        }
        const auto equals = name.find('=');
        // Both "--from=5" and "--from 5" are accepted. Only the first equals sign splits, so a
        // file name may contain others; in the second form the next argument is taken as the value
        // whatever it looks like.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            usageError(name.rfind("--", 0) == 0 ? name + " needs a value" : "unexpected " + name);
        }
        if (value.empty()) usageError(name + " needs a value");
        if (name == "--log")
            options.log = value;
        else if (name == "--frames")
            options.frames = value;
        else if (name == "--audio")
            options.audio = value;
        else if (name == "--video")
            options.video = value;
        else if (name == "--from")
            options.from = parseSeconds(name, value);
        else if (name == "--to")
            options.to = parseSeconds(name, value);
        else
            usageError("unknown option " + name);
    }
    // from is 0 when not given, so "--to 0" is refused too; an accepted span is never empty in
    // seconds.
    if (options.to && *options.to <= options.from) usageError("--to must be later than --from");
    return options;
}

// Only text is lowered, so end must be given in lower case: "SHOW.MP4" ends with ".mp4", but
// nothing would end with ".MP4".
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Adds the system's reason when errno is set. Callers clear errno before the call they check,
// since a leftover value from earlier would otherwise be reported as the cause.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": " + what +
                             (errno ? std::string(" (") + std::strerror(errno) + ")" : ""));
}

// A file written under "<path>.partial" and renamed to its name by commit();
// removed when dropped uncommitted.
class PartialFile {
  public:
    explicit PartialFile(std::string path) : path_(std::move(path)), partial_(path_ + ".partial") {
        errno = 0;
        file_ = std::fopen(partial_.c_str(), "wb");
        if (!file_) fail(path_, "cannot create");
    }
    // Also runs while an exception unwinds, which is how a failed capture clears away its
    // unfinished files.
    ~PartialFile() {
        if (file_) std::fclose(file_);
        if (!committed_) std::remove(partial_.c_str());
    }
    std::FILE* get() { return file_; }
    const std::string& partialPath() const { return partial_; }
    void write(const void* data, std::size_t size) {
        errno = 0;
        if (std::fwrite(data, 1, size, file_) != size) fail(path_, "cannot write");
    }
    // Output is buffered, so a full disk may only show here; the flush and ferror bring out such
    // late errors before the handle goes. A second call does nothing. The file stays on disk under
    // its partial name, where ffmpeg can read it, until commit or destruction.
    void close() {
        if (!file_) return;
        errno = 0;
        const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
        std::fclose(file_);
        file_ = nullptr;
        if (!ok) fail(path_, "cannot write");
    }
    // The rename replaces an existing file of that name in one step, so a reader sees the old file
    // or the complete new one. committed_ is set only afterwards, so a failed rename still has the
    // partial file removed.
    void commit() {
        close();
        errno = 0;
        if (std::rename(partial_.c_str(), path_.c_str()) != 0)
            fail(path_, "cannot rename into place");
        committed_ = true;
    }

  private:
    std::string path_, partial_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// 16-bit PCM stereo at 44100 Hz; the sizes in the header are set at the end.
class WavWriter {
  public:
    explicit WavWriter(std::string path) : file_(std::move(path)) { writeHeader(0); }
    void append(const float* samples, std::size_t frames) {
        buffer_.resize(2 * frames);
        for (std::size_t i = 0; i < 2 * frames; ++i) {
            // Clamping comes first because converting a float outside the 16-bit range is
            // undefined. The scale is symmetric: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives
            // 16383.5, rounded to 16384.
            const float scaled = std::round(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
            buffer_[i] = static_cast<std::int16_t>(scaled);
        }
        file_.write(buffer_.data(), buffer_.size() * sizeof(std::int16_t));
        frames_ += frames;
    }
    // Overwrites the zero-length header from the constructor with one holding the real sizes. The
    // write position is left just after the header, so an append after this would overwrite the
    // first samples.
    void finish() {
        errno = 0;
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0) fail(file_.partialPath(), "cannot write");
        writeHeader(frames_);
    }
    void commit() {
        finish();
        file_.commit();
    }
    const std::string& partialPath() const { return file_.partialPath(); }
    void close() {
        finish();
        file_.close();
    }

  private:
    // WAV numbers are little-endian, lowest byte first: 176400, or 0x0002B110, is stored as 10 B1
    // 02 00.
    void put32(std::uint8_t* at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void writeHeader(std::uint64_t frames) {
        // Two channels of two bytes make 4 bytes a frame. One second at 44100 Hz is 176400 bytes
        // of data, and the RIFF size at offset 4 is 176436: the data plus the 36 header bytes that
        // follow that field.
        const std::uint32_t data = static_cast<std::uint32_t>(frames * 4);
        std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                   'E', 'f', 'm', 't', ' ', 16,  0,   0, 0,   1,   0,
                                   2,   0,   0,   0,   0,   0,   0,   0, 0,   0,   4,
                                   0,   16,  0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
        put32(header + 4, 36 + data);
        put32(header + 24, kCaptureSampleRate);
        put32(header + 28, kCaptureSampleRate * 4);
        put32(header + 40, data);
        file_.write(header, sizeof(header));
    }

    PartialFile file_;
    std::vector<std::int16_t> buffer_;
    std::uint64_t frames_ = 0;
};

// Runs ffmpeg with the given arguments; stdin is a pipe when `input` is set.
class Ffmpeg {
  public:
    Ffmpeg(std::vector<std::string> arguments, bool input) {
        arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error"});
        // Without this ffmpeg would read the terminal for key commands while it runs. It goes in
        // at position 1 because the program name must stay first.
        if (!input) arguments.insert(arguments.begin() + 1, "-nostdin");
        std::vector<char*> argv;
        // These pointers refer to the strings in arguments, which must not change or move before
        // the spawn.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (input) {
            // Close-on-exec keeps the pipe's own descriptors out of the child; it gets only the
            // copy made as its stdin. If it also held the write end, it would never see the end of
            // its input.
            if (pipe2(pipeEnds, O_CLOEXEC) != 0)
                throw std::runtime_error("cannot make a pipe to ffmpeg");
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        }
        // posix_spawnp returns the error number instead of setting errno, so the message below
        // uses the result.
        const int error = posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the read end held only by ffmpeg, a write fails once ffmpeg has gone; were it kept
        // open here, the writer could block forever on a full pipe.
        if (input) ::close(pipeEnds[0]);
        if (error != 0) {
            // A throwing constructor never reaches the destructor, so the write end is closed by
            // hand.
            if (input) ::close(pipeEnds[1]);
            pid_ = -1;
            throw std::runtime_error(std::string("cannot run ffmpeg: ") + std::strerror(error) +
                                     " (install the Debian package ffmpeg)");
        }
        input_ = pipeEnds[1];
    }
    // The order matters: closing the pipe ends ffmpeg's input and lets it exit, while waiting
    // first could hang for good. The exit status is ignored, because this path only cleans up
    // after an error or a completed finish.
    ~Ffmpeg() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // A pipe may take only part of the data, so this loops until all of it is gone, blocking while
    // ffmpeg is behind, which slows the capture to the encoder's pace. It relies on main ignoring
    // SIGPIPE.
    void write(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        while (size > 0) {
            const ssize_t written = ::write(input_, bytes, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw std::runtime_error("ffmpeg stopped taking frames");
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    // Closes the input and waits; throws unless ffmpeg succeeded.
    void finish() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Marks the child as reaped, so the destructor does not wait for it again.
        pid_ = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("ffmpeg failed");
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

struct VideoFormat {
    // Passed to ffmpeg by name, since the outputs end in ".partial" and the extension cannot tell
    // it the container.
    const char* muxer;
    std::vector<std::string> videoCodec;
    std::vector<std::string> audioCodec;
};

// The video arguments go to the encoding run and the audio arguments to the joining run. The
// constructor of Outputs calls this before it opens files, so a wrong extension can still end in
// usageError.
VideoFormat videoFormatFor(const std::string& path) {
    // Nearest-neighbour scaling repeats whole pixels and invents no blended colours.
    const std::string scale = "scale=" + std::to_string(kScreenWidth * kVideoScale) + ":" +
                              std::to_string(kScreenHeight * kVideoScale) + ":flags=neighbor";
    if (endsWith(path, ".mp4") || endsWith(path, ".m4v"))
        return {
            "mp4",
            {"-vf", scale + ":out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v",
             "libx264", "-preset", "veryfast", "-crf", "18", "-tune", "animation", "-colorspace",
             "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"},
            {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"}};
    if (endsWith(path, ".mkv"))
        return {"matroska",
                {"-vf", scale + ",format=bgr0", "-c:v", "ffv1", "-level", "3", "-slices", "4", "-g",
                 "60"},
                {"-c:a", "flac"}};
    usageError("--video makes .mp4 (H.264, AAC) or .mkv (lossless), not " + path);
}

class Outputs {
  public:
    explicit Outputs(const Options& options) : options_(options) {
        // The span is held in samples, the clock that frames and sound share: 1.5 s at 44100 Hz is
        // 66150.
        fromSample_ = static_cast<std::uint64_t>(std::llround(options.from * kCaptureSampleRate));
        toSample_ = options.to
                        ? static_cast<std::uint64_t>(std::llround(*options.to * kCaptureSampleRate))
                        : UINT64_MAX;
        if (!options.video.empty()) format_ = videoFormatFor(options.video);
        if (!options.frames.empty()) {
            errno = 0;
            if (mkdir(options.frames.c_str(), 0777) != 0 && errno != EEXIST)
                fail(options.frames, "cannot create the folder");
            struct stat info;
            // mkdir reports EEXIST for a plain file as well, so the path is checked to be a
            // folder. When stat succeeds but it is no folder, errno stays 0 and the message
            // carries no system reason.
            errno = 0;
            if (stat(options.frames.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                access(options.frames.c_str(), W_OK) != 0)
                fail(options.frames, "not a writable folder");
        }
        if (!options.log.empty()) {
            log_ = std::make_unique<PartialFile>(options.log);
            const std::string header = logHeader() + "\n";
            log_->write(header.data(), header.size());
        }
        if (!options.audio.empty()) audio_ = std::make_unique<WavWriter>(options.audio);
        if (!options.video.empty()) {
            // ffmpeg makes the picture track first; the sound is added once it is complete.
            result_ = std::make_unique<PartialFile>(options.video);
            videoTrack_ = std::make_unique<PartialFile>(options.video + ".video");
            if (!audio_) videoSound_ = std::make_unique<WavWriter>(options.video + ".sound.wav");
            // Raw video has no header, so pixel format, size and rate must be stated here and
            // match the bytes frame() sends: three per pixel, row after row.
            std::vector<std::string> arguments = {
                "-f",       "rawvideo",
                "-pix_fmt", "rgb24",
                "-s",       std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                "-r",       std::to_string(kCaptureSampleRate / kCaptureSamplesPerFrame),
                "-i",       "pipe:0"};
            arguments.insert(arguments.end(), format_.videoCodec.begin(), format_.videoCodec.end());
            // "-y" is needed because PartialFile has already created the file that ffmpeg is to
            // write.
            arguments.insert(arguments.end(),
                             {"-an", "-f", format_.muxer, "-y", videoTrack_->partialPath()});
            encoder_ = std::make_unique<Ffmpeg>(arguments, true);
            rgb_.resize(kFrameBufferSize * 3);
        }
    }

    bool wantsFrames() const { return log_ || !options_.frames.empty() || encoder_; }
    bool wantsSound() const { return audio_ || videoSound_; }

    void frame(const CapturedFrame& frame) {
        // The span includes its start and excludes its end, so two captures that meet at one time
        // neither repeat nor lose a frame.
        if (frame.record.sample < fromSample_ || frame.record.sample >= toSample_) return;
        if (log_) {
            const std::string line = logLine(frame.record) + "\n";
            log_->write(line.data(), line.size());
        }
        if (!options_.frames.empty()) {
            IndexedImage image;
            image.width = kScreenWidth;
            image.height = kScreenHeight;
            image.indices.assign(frame.pixels, frame.pixels + kFrameBufferSize);
            std::copy(frame.palette, frame.palette + kPaletteSize, image.palette.begin());
            // Just large enough: 7 characters before the number, up to 20 digits, 4 for ".png" and
            // the closing zero make 32. The number counts from the start of the show, not from
            // --from.
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%06llu.png",
                          static_cast<unsigned long long>(frame.record.frame));
            writeIndexedPng(options_.frames + name, image);
        }
        if (encoder_) {
            // Each pixel is an index into a palette of three-byte colours: index 5 copies palette
            // bytes 15 to 17.
            for (std::size_t i = 0; i < kFrameBufferSize; ++i)
                std::copy_n(frame.palette + 3 * frame.pixels[i], 3, rgb_.data() + 3 * i);
            encoder_->write(rgb_.data(), rgb_.size());
        }
    }

    // Blocks may straddle the limits, so only the overlap is kept. With a span from sample 1200, a
    // block of 735 frames starting at 1000 skips 200 frames, or 400 floats, and passes on 535.
    void sound(const float* samples, std::size_t frames, std::uint64_t firstSample) {
        const std::uint64_t begin = std::max(firstSample, fromSample_);
        const std::uint64_t end = std::min<std::uint64_t>(firstSample + frames, toSample_);
        if (begin >= end) return;
        const float* first = samples + 2 * (begin - firstSample);
        if (audio_) audio_->append(first, end - begin);
        if (videoSound_) videoSound_->append(first, end - begin);
    }

    void finish() {
        if (encoder_) {
            // The picture track is complete only when ffmpeg has exited successfully, so this must
            // come before the joining run opens it.
            encoder_->finish();
            videoTrack_->close();
            WavWriter& sound = audio_ ? *audio_ : *videoSound_;
            // The joining run reads the sound by file name, so the buffered samples and the final
            // header sizes must be on disk first.
            sound.close();
            std::vector<std::string> arguments = {"-i",   videoTrack_->partialPath(),
                                                  "-i",   sound.partialPath(),
                                                  "-map", "0:v",
                                                  "-map", "1:a",
                                                  "-c:v", "copy"};
            arguments.insert(arguments.end(), format_.audioCodec.begin(), format_.audioCodec.end());
            arguments.insert(arguments.end(), {"-f", format_.muxer, "-y", result_->partialPath()});
            Ffmpeg muxer(arguments, false);
            muxer.finish();
            result_->commit();
        }
        if (log_) log_->commit();
        if (audio_) audio_->commit();
    }

  private:
    // A reference, so the Options passed in must outlive this object.
    const Options& options_;
    std::uint64_t fromSample_ = 0, toSample_ = UINT64_MAX;
    VideoFormat format_;
    std::unique_ptr<PartialFile> log_;
    std::unique_ptr<WavWriter> audio_;
    std::unique_ptr<PartialFile> videoTrack_, result_;
    std::unique_ptr<WavWriter> videoSound_;
    // Declared after the files so that it is destroyed before them: on an error ffmpeg is stopped
    // and waited for, and only then are the files it writes removed.
    std::unique_ptr<Ffmpeg> encoder_;
    std::vector<std::uint8_t> rgb_;
};

}  // namespace

// Returns 0 on success and 1 when the capture fails; a wrong command line exits with 2 from
// usageError.
int main(int argc, char** argv) {
    if (argc > 0 && argv[0][0]) {
        const char* slash = std::strrchr(argv[0], '/');
        program = slash ? slash + 1 : argv[0];
    }
    const Options options = parseOptions(argc, argv);
    // A failed ffmpeg must show up as a failed write, not end us silently.
    std::signal(SIGPIPE, SIG_IGN);
    const bool progress = isatty(STDERR_FILENO);
    try {
        // Lives inside the try block, so an exception destroys it, and its uncommitted files with
        // it, before the handler prints the message.
        Outputs outputs(options);
        CaptureHooks hooks;
        hooks.hashes = true;
        hooks.frame = [&](const CapturedFrame& frame) {
            // This hook is set even when only sound is wanted, because it also drives the progress
            // line.
            if (outputs.wantsFrames()) outputs.frame(frame);
            if (progress && frame.record.frame % 30 == 0)
                std::fprintf(stderr, "\r%s: %6.1f s of the show", program.c_str(),
                             double(frame.record.sample) / kCaptureSampleRate);
        };
        // Left unset when neither a sound file nor a video needs the samples.
        if (outputs.wantsSound())
            hooks.sound = [&](const float* samples, std::size_t frames, std::uint64_t first) {
                outputs.sound(samples, frames, first);
            };
        const ShowOutcome outcome = captureShow(hooks);
        if (progress) std::fprintf(stderr, "\n");
        // Throwing here skips outputs.finish(), so a show that stopped early never puts a log,
        // sound or video file under its final name.
        if (!outcome.reachedEnd) {
            std::string why;
            for (const std::string& line : outcome.debugOutput) why += " " + line;
            throw std::runtime_error("the show did not run to its end:" +
                                     (why.empty() ? std::string(" it stopped early") : why));
        }
        if (progress) std::fprintf(stderr, "%s: writing the outputs\n", program.c_str());
        outputs.finish();
        if (progress)
            std::fprintf(stderr, "%s: %llu frames, %.1f s\n", program.c_str(),
                         static_cast<unsigned long long>(outcome.frames),
                         double(outcome.samples) / kCaptureSampleRate);
    } catch (const std::exception& error) {
        // Ends the progress line, which is redrawn in place with a carriage return, so the message
        // starts on a line of its own.
        if (progress) std::fprintf(stderr, "\n");
        std::cerr << program << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
