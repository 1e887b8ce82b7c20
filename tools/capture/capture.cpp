// The capture tool (installed as spiralux-capture): runs the whole show
// offline, frame-exact, and writes what the viewer would see and hear.
//
//   spiralux-capture [--log FILE] [--frames DIR] [--audio FILE.wav] [--video FILE.mp4|FILE.mkv]
//                [--size WxH] [--scale integer|fill] [--from SECONDS] [--to SECONDS]
//
// The show always runs from its start, so every state is the real one;
// --from and --to only limit what is written. Every output is written under a
// temporary name and renamed once complete, except "-" (standard output, for
// --log and --audio), FIFOs and character devices, which are written in place.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/screen/picture_place.h"
#include "tools/assets/png_io.h"
#include "tools/capture/capture_output.h"
#include "tools/capture/show_capture.h"

extern char** environ;

namespace {

// 1280x960 by default: whole pixels, and each one a whole 2x2 chroma block.
constexpr int kVideoScale = 4;
constexpr int kPictureWidth = static_cast<int>(kScreenWidth);
constexpr int kPictureHeight = static_cast<int>(kScreenHeight);
// The largest video frame: 3840x2160 holds the picture at 9x, 2880x2160.
constexpr int kLargestVideoWidth = 3840, kLargestVideoHeight = 2160;

struct Options {
    std::string log, frames, audio, video;
    int videoWidth = kPictureWidth * kVideoScale, videoHeight = kPictureHeight * kVideoScale;
    PictureScale scale = PictureScale::integer;
    bool sizeGiven = false;
    double from = 0;
    std::optional<double> to;
};

// The name the tool was started by, in its messages.
std::string program = "spiralux-capture";

std::string usage() {
    return "usage: " + program + " [--log FILE] [--frames DIR] [--audio FILE.wav]\n" +
           std::string(program.size() + 8, ' ') +
           "[--video FILE.mp4|FILE.mkv] [--size WxH] [--scale integer|fill]\n" +
           std::string(program.size() + 8, ' ') + "[--from SECONDS] [--to SECONDS]\n" + "       " +
           program + " --help | --version\n";
}

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << program << ": " << message << "\n" << usage();
    std::exit(2);
}

double parseSeconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0)
        usageError(option + " takes a number of seconds, not \"" + text + "\"");
    return value;
}

// The video's frame size: even both ways (the chroma of H.264's 4:2:0 comes in
// 2x2 blocks), from the picture's own size to 3840x2160.
void parseSize(const std::string& option, const std::string& text, Options& options) {
    int width = 0, height = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < kPictureWidth ||
        height < kPictureHeight || width > kLargestVideoWidth || height > kLargestVideoHeight ||
        width % 2 || height % 2)
        usageError(option + " takes an even WIDTHxHEIGHT from " + std::to_string(kPictureWidth) +
                   "x" + std::to_string(kPictureHeight) + " to " +
                   std::to_string(kLargestVideoWidth) + "x" + std::to_string(kLargestVideoHeight) +
                   ", not \"" + text + "\"");
    options.videoWidth = width;
    options.videoHeight = height;
}

// What a path names, to tell two names of one output apart: the device and
// inode of what exists (standard output for "-"), else the absolute path
// (made absolute first: weakly_canonical leaves a relative one relative).
std::string identityOf(const std::string& path) {
    struct stat info;
    if (path == "-" ? fstat(STDOUT_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0)
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) absolute = std::filesystem::weakly_canonical(absolute, error);
    return "path " + (error ? path : absolute.string());
}

// Two outputs written to one file would leave neither: refused before the show runs.
void refuseSharedPaths(const Options& options) {
    const std::pair<const char*, const std::string*> outputs[] = {{"--log", &options.log},
                                                                  {"--frames", &options.frames},
                                                                  {"--audio", &options.audio},
                                                                  {"--video", &options.video}};
    std::vector<std::pair<const char*, std::string>> seen;
    for (const auto& [name, path] : outputs) {
        if (path->empty()) continue;
        const std::string identity = identityOf(*path);
        for (const auto& [other, otherIdentity] : seen)
            if (identity == otherIdentity)
                usageError(std::string(other) + " and " + name + " name the same file, " + *path);
        seen.emplace_back(name, identity);
    }
}

Options parseOptions(int argc, char** argv) {
    Options options;
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        if (name == "--help" || name == "-h") {
            std::cout
                << "Runs the whole show offline and writes it as a log, frames, sound or video.\n"
                << usage()
                << "Files are written under NAME.partial and renamed when complete; - (standard\n"
                   "output, for --log and --audio), FIFOs and devices are written as the show "
                   "runs.\n";
            std::exit(0);
        }
        if (name == "--version") {
            std::cout << "spiralux-capture " DEMO_VERSION "\n";
            std::exit(0);
        }
        const auto equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            usageError(name.rfind("--", 0) == 0 ? name + " needs a value" : "unexpected " + name);
        }
        if (value.empty()) usageError(name + " needs a value");
        if (!given.insert(name).second) usageError(name + " is given twice");
        if (name == "--log")
            options.log = value;
        else if (name == "--frames")
            options.frames = value;
        else if (name == "--audio")
            options.audio = value;
        else if (name == "--video")
            options.video = value;
        else if (name == "--size") {
            parseSize(name, value, options);
            options.sizeGiven = true;
        } else if (name == "--scale") {
            const std::optional<PictureScale> scale = pictureScaleNamed(value);
            if (!scale) usageError("--scale takes integer or fill, not \"" + value + "\"");
            options.scale = *scale;
        } else if (name == "--from")
            options.from = parseSeconds(name, value);
        else if (name == "--to")
            options.to = parseSeconds(name, value);
        else
            usageError("unknown option " + name);
    }
    if (options.to && *options.to <= options.from) usageError("--to must be later than --from");
    if (options.sizeGiven && options.video.empty()) usageError("--size is the size of --video");
    if (options.frames == "-" || options.video == "-")
        usageError("only --log and --audio can go to standard output (-)");
    refuseSharedPaths(options);
    return options;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// 16-bit PCM stereo at 44100 Hz. The sizes in the header are set at the end;
// a streamed file cannot go back for them and carries the largest sizes the
// header holds, which readers of a stream take as "until the end".
class WavWriter {
  public:
    explicit WavWriter(std::string path) : file_(std::move(path)) {
        const auto header = headerFor(file_.streamed() ? kUnknownFrames : 0);
        file_.write(header.data(), header.size());
    }
    void append(const float* samples, std::size_t frames) {
        buffer_.resize(2 * frames);
        for (std::size_t i = 0; i < 2 * frames; ++i) {
            const float scaled = std::round(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
            buffer_[i] = static_cast<std::int16_t>(scaled);
        }
        file_.write(buffer_.data(), buffer_.size() * sizeof(std::int16_t));
        frames_ += frames;
    }
    const std::string& writtenPath() const { return file_.writtenPath(); }
    // Completes the header; the file keeps its partial name.
    void close() {
        if (!file_.streamed()) {
            const auto header = headerFor(frames_);
            file_.rewrite(0, header.data(), header.size());
        }
        file_.close();
    }
    void commit() {
        close();
        file_.commit();
    }

  private:
    static constexpr std::uint64_t kUnknownFrames = (0xFFFFFFFFull - 36) / 4;

    static void put32(std::uint8_t* at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    static std::array<std::uint8_t, 44> headerFor(std::uint64_t frames) {
        const std::uint32_t data = static_cast<std::uint32_t>(frames * 4);
        std::array<std::uint8_t, 44> header = {'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                               'E', 'f', 'm', 't', ' ', 16,  0,   0, 0,   1,   0,
                                               2,   0,   0,   0,   0,   0,   0,   0, 0,   0,   4,
                                               0,   16,  0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
        put32(header.data() + 4, 36 + data);
        put32(header.data() + 24, kCaptureSampleRate);
        put32(header.data() + 28, kCaptureSampleRate * 4);
        put32(header.data() + 40, data);
        return header;
    }

    OutputFile file_;
    std::vector<std::int16_t> buffer_;
    std::uint64_t frames_ = 0;
};

// Runs ffmpeg with the given arguments; stdin is a pipe when `input` is set.
// ffmpeg runs in a process group of its own, so a Ctrl-C at the terminal
// reaches only this tool, which stops it; one not finished is stopped when dropped.
class Ffmpeg {
  public:
    Ffmpeg(std::vector<std::string> arguments, bool input) {
        arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error"});
        if (!input) arguments.insert(arguments.begin() + 1, "-nostdin");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (input) {
            if (pipe2(pipeEnds, O_CLOEXEC) != 0)
                throw std::runtime_error("cannot make a pipe to ffmpeg");
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        }
        // The signals that stop us are held until ffmpeg is known to the
        // clean-up; ffmpeg itself starts with none held and the usual actions.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, reset;
        sigemptyset(&none);
        sigemptyset(&reset);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&reset, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &reset);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        int error = 0;
        {
            SignalBlock block;
            error = posix_spawnp(&pid_, "ffmpeg", &actions, &attributes, argv.data(), environ);
            if (error == 0) watchChild(pid_);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (input) ::close(pipeEnds[0]);
        if (error != 0) {
            if (input) ::close(pipeEnds[1]);
            pid_ = -1;
            throw std::runtime_error(std::string("cannot run ffmpeg: ") + std::strerror(error) +
                                     " (install the Debian package ffmpeg)");
        }
        input_ = pipeEnds[1];
    }
    ~Ffmpeg() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            reap();
        }
    }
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
        const int status = reap();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("ffmpeg failed");
    }

  private:
    // Waits for ffmpeg to end and collects it. It is forgotten by the clean-up
    // while it is still a zombie, so that a signal never meets its number
    // reused by another process.
    int reap() {
        siginfo_t info;
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        forgetChild(pid_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    pid_t pid_ = -1;
    int input_ = -1;
};

struct VideoFormat {
    const char* muxer;
    std::vector<std::string> videoCodec;
    std::vector<std::string> audioCodec;
};

VideoFormat videoFormatFor(const Options& options, bool streamed) {
    const std::string& path = options.video;
    // The same frames give the same file: no encoder versions or times in it, and a fixed
    // number of encoder threads (x264's output depends on how it splits the work).
    const auto bitExact = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"-fflags", "+bitexact", "-flags", "+bitexact"});
        return arguments;
    };
    // The picture placed in the frame as on a screen of its size, black bars around it; even
    // in size and place, so that no chroma block straddles its edge.
    PictureRect place = placePicture(options.videoWidth, options.videoHeight, kPictureWidth,
                                     kPictureHeight, options.scale);
    for (int* value : {&place.x, &place.y, &place.width, &place.height}) *value &= ~1;
    const std::string scale = "scale=" + std::to_string(place.width) + ":" +
                              std::to_string(place.height) + ":flags=neighbor";
    const std::string pad = place.width == options.videoWidth && place.height == options.videoHeight
                                ? ""
                                : ",pad=" + std::to_string(options.videoWidth) + ":" +
                                      std::to_string(options.videoHeight) + ":" +
                                      std::to_string(place.x) + ":" + std::to_string(place.y) +
                                      ":black";
    if (endsWith(path, ".mp4") || endsWith(path, ".m4v")) {
        const std::string filter =
            scale + ":out_color_matrix=bt709:out_range=tv" + pad + ",format=yuv420p";
        return {
            "mp4",
            bitExact({"-vf",      filter,       "-c:v",        "libx264",      "-preset",
                      "veryfast", "-crf",       "18",          "-tune",        "animation",
                      "-threads", "4",          "-colorspace", "bt709",        "-color_primaries",
                      "bt709",    "-color_trc", "bt709",       "-color_range", "tv"}),
            // A stream cannot be gone back over to put the index first: fragments instead.
            bitExact({"-c:a", "aac", "-b:a", "192k", "-movflags",
                      streamed ? "+frag_keyframe+empty_moov" : "+faststart"})};
    }
    if (endsWith(path, ".mkv"))
        return {"matroska",
                bitExact({"-vf", scale + pad + ",format=bgr0", "-c:v", "ffv1", "-level", "3",
                          "-slices", "4", "-g", "60"}),
                bitExact({"-c:a", "flac"})};
    usageError("--video makes .mp4 (H.264, AAC) or .mkv (lossless), not " + path);
}

class Outputs {
  public:
    explicit Outputs(const Options& options) : options_(options) {
        fromSample_ = static_cast<std::uint64_t>(std::llround(options.from * kCaptureSampleRate));
        toSample_ = options.to
                        ? static_cast<std::uint64_t>(std::llround(*options.to * kCaptureSampleRate))
                        : UINT64_MAX;
        const bool streamedVideo = !options.video.empty() && isStreamed(options.video);
        if (!options.video.empty()) format_ = videoFormatFor(options, streamedVideo);
        if (!options.log.empty()) {
            log_ = std::make_unique<OutputFile>(options.log);
            const std::string header = logHeader() + "\n";
            log_->write(header.data(), header.size());
        }
        if (!options.audio.empty()) audio_ = std::make_unique<WavWriter>(options.audio);
        if (!options.video.empty()) {
            // ffmpeg makes the picture track first; the sound is added once it
            // is complete. The tracks lie beside the video, or in the temporary
            // folder when the video goes to a stream.
            const std::string tracks = streamedVideo ? (std::filesystem::temp_directory_path() /
                                                        (program + "-" + std::to_string(getpid())))
                                                           .string()
                                                     : options.video;
            if (!streamedVideo) result_ = std::make_unique<OutputFile>(options.video);
            videoTrack_ = std::make_unique<OutputFile>(tracks + ".video");
            if (!audio_) videoSound_ = std::make_unique<WavWriter>(tracks + ".sound.wav");
            std::vector<std::string> arguments = {
                "-f",       "rawvideo",
                "-pix_fmt", "rgb24",
                "-s",       std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                "-r",       std::to_string(kCaptureSampleRate / kCaptureSamplesPerFrame),
                "-i",       "pipe:0"};
            arguments.insert(arguments.end(), format_.videoCodec.begin(), format_.videoCodec.end());
            arguments.insert(arguments.end(),
                             {"-an", "-f", format_.muxer, "-y", videoTrack_->writtenPath()});
            encoder_ = std::make_unique<Ffmpeg>(arguments, true);
            rgb_.resize(kFrameBufferSize * 3);
        }
        // The folder last: made here, it is removed again if it stays empty.
        if (!options.frames.empty()) {
            errno = 0;
            if (mkdir(options.frames.c_str(), 0777) == 0)
                madeFramesFolder_ = true;
            else if (errno != EEXIST)
                failWithErrno(options.frames, "cannot create the folder");
            struct stat info;
            errno = 0;
            if (stat(options.frames.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                access(options.frames.c_str(), W_OK) != 0)
                failWithErrno(options.frames, "not a writable folder");
        }
    }
    ~Outputs() {
        if (madeFramesFolder_ && !finished_) rmdir(options_.frames.c_str());
    }

    bool wantsFrames() const { return log_ || !options_.frames.empty() || encoder_; }
    bool wantsSound() const { return audio_ || videoSound_; }

    void frame(const CapturedFrame& frame) {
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
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%06llu.png",
                          static_cast<unsigned long long>(frame.record.frame));
            OutputFile file(options_.frames + name);
            errno = 0;
            if (!writeIndexedPng(file.get(), image)) failWithErrno(file.path(), "cannot write");
            file.commit();
        }
        if (encoder_) {
            for (std::size_t i = 0; i < kFrameBufferSize; ++i)
                std::copy_n(frame.palette + 3 * frame.pixels[i], 3, rgb_.data() + 3 * i);
            encoder_->write(rgb_.data(), rgb_.size());
        }
    }

    void sound(const float* samples, std::size_t frames, std::uint64_t firstSample) {
        const std::uint64_t begin = std::max(firstSample, fromSample_);
        const std::uint64_t end = std::min<std::uint64_t>(firstSample + frames, toSample_);
        if (begin >= end) return;
        const float* first = samples + 2 * (begin - firstSample);
        if (audio_) audio_->append(first, end - begin);
        if (videoSound_) videoSound_->append(first, end - begin);
    }

    // A span that begins after the show's end has nothing to write.
    void checkSpan(std::uint64_t showSamples) const {
        if (fromSample_ < showSamples) return;
        char message[160];
        std::snprintf(message, sizeof(message),
                      "nothing to write: --from %g s is after the show's end (the show lasts "
                      "%.2f s)",
                      options_.from, double(showSamples) / kCaptureSampleRate);
        throw std::runtime_error(message);
    }

    void finish() {
        if (encoder_) {
            encoder_->finish();
            videoTrack_->close();
            WavWriter& sound = audio_ ? *audio_ : *videoSound_;
            sound.close();
            std::vector<std::string> arguments = {
                "-i", videoTrack_->writtenPath(), "-i", sound.writtenPath(), "-map", "0:v", "-map",
                "1:a", "-c:v", "copy",
                // What it is, and under which terms it may be shared.
                "-metadata", "title=SPIRALUX " DEMO_VERSION, "-metadata",
                "copyright=" DEMO_COPYRIGHT};
            arguments.insert(arguments.end(), format_.audioCodec.begin(), format_.audioCodec.end());
            arguments.insert(arguments.end(), {"-f", format_.muxer, "-y",
                                               result_ ? result_->writtenPath() : options_.video});
            Ffmpeg muxer(arguments, false);
            muxer.finish();
            if (result_) result_->commit();
        }
        if (log_) log_->commit();
        if (audio_) audio_->commit();
        finished_ = true;
    }

  private:
    const Options& options_;
    std::uint64_t fromSample_ = 0, toSample_ = UINT64_MAX;
    VideoFormat format_;
    std::unique_ptr<OutputFile> log_;
    std::unique_ptr<WavWriter> audio_;
    std::unique_ptr<OutputFile> videoTrack_, result_;
    std::unique_ptr<WavWriter> videoSound_;
    std::unique_ptr<Ffmpeg> encoder_;
    std::vector<std::uint8_t> rgb_;
    bool madeFramesFolder_ = false;
    bool finished_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && argv[0][0]) {
        const char* slash = std::strrchr(argv[0], '/');
        program = slash ? slash + 1 : argv[0];
    }
    const Options options = parseOptions(argc, argv);
    // A failed ffmpeg must show up as a failed write, not end us silently.
    std::signal(SIGPIPE, SIG_IGN);
    cleanUpOnSignals();
    const bool progress = isatty(STDERR_FILENO);
    try {
        Outputs outputs(options);
        CaptureHooks hooks;
        hooks.hashes = !options.log.empty();
        if (outputs.wantsFrames() || progress)
            hooks.frame = [&](const CapturedFrame& frame) {
                if (outputs.wantsFrames()) outputs.frame(frame);
                if (progress && frame.record.frame % 30 == 0)
                    std::fprintf(stderr, "\r%s: %6.1f s of the show", program.c_str(),
                                 double(frame.record.sample) / kCaptureSampleRate);
            };
        if (outputs.wantsSound())
            hooks.sound = [&](const float* samples, std::size_t frames, std::uint64_t first) {
                outputs.sound(samples, frames, first);
            };
        const ShowOutcome outcome = captureShow(hooks);
        if (progress) std::fprintf(stderr, "\n");
        if (!outcome.reachedEnd) {
            std::string why;
            for (const std::string& line : outcome.debugOutput) why += " " + line;
            throw std::runtime_error("the show did not run to its end:" +
                                     (why.empty() ? std::string(" it stopped early") : why));
        }
        outputs.checkSpan(outcome.samples);
        if (progress) std::fprintf(stderr, "%s: writing the outputs\n", program.c_str());
        outputs.finish();
        if (progress)
            std::fprintf(stderr, "%s: %llu frames, %.1f s\n", program.c_str(),
                         static_cast<unsigned long long>(outcome.frames),
                         double(outcome.samples) / kCaptureSampleRate);
    } catch (const std::exception& error) {
        if (progress) std::fprintf(stderr, "\n");
        std::cerr << program << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
