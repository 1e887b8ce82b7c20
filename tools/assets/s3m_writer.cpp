/*
 * Lays out a whole S3M module as bytes in memory. After the checks come the header, orders,
 * pointer tables and panning table, whose sizes are known at once. Sample headers, patterns and
 * sample data are then appended in that order, each on a fresh paragraph, and the paragraph number
 * is written back into the space reserved for it. Positions are kept as offsets, not pointers,
 * because the buffer moves as it grows.
 */
#include "tools/assets/s3m_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::size_t kHeaderSize = 0x60;
constexpr std::size_t kSampleHeaderSize = 0x50;
constexpr int kMaxChannels = 16;  // eight on each side

class ByteWriter {
  public:
    // Growth fills with zeros, so fields that are never written, and the tails of short texts,
    // read as zero. The put methods do not grow it; their range must already exist.
    std::vector<std::uint8_t> bytes;

    void put8(std::size_t at, std::uint32_t value) { bytes[at] = static_cast<std::uint8_t>(value); }
    // Low byte first: 0x1320 is stored as 20 13.
    void put16(std::size_t at, std::uint32_t value) {
        put8(at, value);
        put8(at + 1, value >> 8);
    }
    void put32(std::size_t at, std::uint32_t value) {
        put16(at, value);
        put16(at + 2, value >> 16);
    }
    // Copies at most one byte less than the field, leaving a closing zero: a 30-letter title in a
    // field of 28 keeps 27. Passing 5 for a four-letter tag writes exactly its four letters and
    // leaves the next byte alone.
    void putText(std::size_t at, const std::string& text, std::size_t field) {
        std::copy_n(text.begin(), std::min(text.size(), field - 1),
                    bytes.begin() + static_cast<long>(at));
    }
    // Everything after the header starts on a 16-byte paragraph, addressed by its number.
    std::uint32_t startParagraph(std::size_t size) {
        // Rounds up to a multiple of 16: 142 bytes become 144, so the block starts at paragraph 9.
        // A size already on the boundary is unchanged.
        bytes.resize((bytes.size() + 15) / 16 * 16);
        const std::size_t start = bytes.size();
        bytes.resize(start + size);
        return static_cast<std::uint32_t>(start / 16);
    }
};

// Each used cell becomes a flag byte followed by just the parts it announces, and empty cells take
// no space. The channel sits in the low five bits, which the limit of 16 channels keeps clear of
// the flags.
std::vector<std::uint8_t> packPattern(const S3mPattern& pattern) {
    std::vector<std::uint8_t> packed(2);  // the length comes first, counting itself
    for (int row = 0; row < kS3mRows; ++row) {
        for (int channel = 0; channel < pattern.channels; ++channel) {
            const S3mCell& cell = pattern.at(row, channel);
            // Note and instrument travel as a pair, so an instrument alone is sent with the
            // no-note value beside it.
            const bool hasNote = cell.note != kS3mNoNote || cell.instrument != 0;
            const bool hasVolume = cell.volume != kS3mNoVolume;
            const bool hasEffect = cell.effect != 0;
            if (!hasNote && !hasVolume && !hasEffect) continue;
            // Channel 3 with a note and a volume gives 3 + 32 + 64 = 99, then note, instrument and
            // volume.
            packed.push_back(static_cast<std::uint8_t>(
                channel | (hasNote ? 32 : 0) | (hasVolume ? 64 : 0) | (hasEffect ? 128 : 0)));
            if (hasNote) {
                packed.push_back(cell.note);
                packed.push_back(cell.instrument);
            }
            if (hasVolume) packed.push_back(cell.volume);
            if (hasEffect) {
                packed.push_back(cell.effect);
                packed.push_back(cell.info);
            }
        }
        // Zero ends the row, even an empty one. It cannot be mistaken for a cell, since a written
        // cell has at least one flag set.
        packed.push_back(0);
    }
    // Filled in last, when the size is known: 300 bytes are stored as 44, 1.
    packed[0] = static_cast<std::uint8_t>(packed.size());
    packed[1] = static_cast<std::uint8_t>(packed.size() >> 8);
    return packed;
}

// Runs before any byte is laid out. The limit of eight channels on each side is checked later,
// while the sides are assigned.
void checkWritable(const S3mModule& module) {
    const int channels = static_cast<int>(module.channelPan.size());
    if (channels < 1 || channels > kMaxChannels)
        throw std::invalid_argument("S3M: 1 to 16 channels");
    if (module.orders.size() % 2 != 0)
        throw std::invalid_argument("S3M: the order count must be even");
    for (const S3mPattern& pattern : module.patterns) {
        if (pattern.channels != channels) throw std::invalid_argument("S3M: pattern channel count");
    }
    for (const S3mSample& sample : module.samples) {
        // The loop end is exclusive: in 1000 bytes, 0 to 1000 passes and 1000 to 1000 is refused.
        // Loop points of an unlooped sample are not checked, as they are written as zero.
        if (sample.looped &&
            (sample.loopStart >= sample.loopEnd || sample.loopEnd > sample.data.size())) {
            throw std::invalid_argument("S3M: loop outside sample " + sample.name);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> writeS3m(const S3mModule& module) {
    checkWritable(module);
    const std::size_t orderCount = module.orders.size();
    const std::size_t sampleCount = module.samples.size();
    const std::size_t patternCount = module.patterns.size();
    const int channels = static_cast<int>(module.channelPan.size());

    ByteWriter out;
    // The last 32 bytes are the panning table, one per possible channel. All of this must exist
    // before the writes below.
    out.bytes.resize(kHeaderSize + orderCount + 2 * sampleCount + 2 * patternCount + 32);
    out.putText(0x00, module.title, 28);
    out.put8(0x1C, 0x1A);
    out.put8(0x1D, 16);  // type: Scream Tracker 3 module
    out.put16(0x20, static_cast<std::uint32_t>(orderCount));
    out.put16(0x22, static_cast<std::uint32_t>(sampleCount));
    out.put16(0x24, static_cast<std::uint32_t>(patternCount));
    out.put16(0x28, 0x1320);  // made by tracker version 3.20
    out.put16(0x2A, 2);       // samples are unsigned
    out.putText(0x2C, "SCRM", 5);
    out.put8(0x30, module.globalVolume);
    out.put8(0x31, module.speed);
    out.put8(0x32, module.tempo);
    // The top bit selects stereo; the volume uses the seven bits under it.
    out.put8(0x33, 0x80 | module.masterVolume);
    out.put8(0x35, 252);  // the panning table after the parapointers is used
    int left = 0, right = 0;
    for (int channel = 0; channel < 32; ++channel) {
        std::uint32_t setting = 255;  // unused
        if (channel < channels) {
            // Pans 0-7 take left settings 0-7 and the rest take right settings 8-15, each side
            // numbered in order: pans 3, 12, 12, 3 give 0, 8, 9, 1.
            setting = module.channelPan[channel] < 8 ? left++ : 8 + right++;
            // Tested after counting, since a ninth left channel would otherwise get 8, the first
            // right setting.
            if (left > 8 || right > 8)
                throw std::invalid_argument("S3M: more than eight channels on one side");
        }
        out.put8(0x40 + channel, setting);
    }
    std::copy(module.orders.begin(), module.orders.end(), out.bytes.begin() + kHeaderSize);
    const std::size_t samplePointers = kHeaderSize + orderCount;
    const std::size_t patternPointers = samplePointers + 2 * sampleCount;
    const std::size_t panTable = patternPointers + 2 * patternCount;
    for (int channel = 0; channel < channels; ++channel) {
        // Bit 0x20 marks the entry as set, so pan 12 is stored as 0x2C; entries of unused channels
        // stay zero.
        out.put8(panTable + channel, 0x20 | (module.channelPan[channel] & 15));
    }

    // Remembered because a header's data address is known only after the patterns have been
    // placed.
    std::vector<std::size_t> sampleHeaders;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::uint32_t paragraph = out.startParagraph(kSampleHeaderSize);
        out.put16(samplePointers + 2 * i, paragraph);
        sampleHeaders.push_back(std::size_t{paragraph} * 16);
    }
    for (std::size_t i = 0; i < patternCount; ++i) {
        const std::vector<std::uint8_t> packed = packPattern(module.patterns[i]);
        const std::uint32_t paragraph = out.startParagraph(packed.size());
        // The destination is taken after the buffer has grown, as growing invalidates earlier
        // iterators.
        std::copy(packed.begin(), packed.end(), out.bytes.begin() + std::size_t{paragraph} * 16);
        out.put16(patternPointers + 2 * i, paragraph);
    }
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const S3mSample& sample = module.samples[i];
        const std::size_t header = sampleHeaders[i];
        // Sample data goes last: its address has 24 bits, while headers and patterns must be
        // reachable with 16.
        const std::uint32_t paragraph = out.startParagraph(sample.data.size());
        for (std::size_t n = 0; n < sample.data.size(); ++n) {
            // Shifts signed values to unsigned: -128 becomes 0, 0 becomes 128 and 127 becomes 255.
            out.bytes[std::size_t{paragraph} * 16 + n] =
                static_cast<std::uint8_t>(sample.data[n] + 128);
        }
        out.put8(header + 0x00, 1);  // a sampled instrument
        // The high byte comes before the low word: paragraph 0x12345 is stored as 01 45 23.
        out.put8(header + 0x0D, paragraph >> 16);
        out.put16(header + 0x0E, paragraph);
        out.put32(header + 0x10, static_cast<std::uint32_t>(sample.data.size()));
        out.put32(header + 0x14, sample.looped ? sample.loopStart : 0);
        out.put32(header + 0x18, sample.looped ? sample.loopEnd : 0);
        out.put8(header + 0x1C, sample.volume);
        out.put8(header + 0x1F, sample.looped ? 1 : 0);
        out.put32(header + 0x20, sample.middleC);
        out.putText(header + 0x30, sample.name, 28);
        out.putText(header + 0x4C, "SCRS", 5);
    }
    // Pads the end of the file to a whole paragraph as well.
    out.bytes.resize((out.bytes.size() + 15) / 16 * 16);
    return out.bytes;
}
