#include "tools/assets/tune_music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "tools/assets/s3m_writer.h"
#include "tools/assets/tune_samples.h"

namespace {

// A minor at 133 beats a minute: four rows a beat, sixteen rows a bar, four
// bars a pattern. Every pattern plays through; nothing changes speed or jumps.

using namespace tune;

// Left 0 to right 15.
constexpr std::array<std::uint8_t, kChannelCount> kChannelPan = {7,  9, 8, 4,  8, 6,
                                                                 11, 3, 8, 12, 10};

constexpr int kBarRows = 16;
constexpr int kBars = kS3mRows / kBarRows;

struct Chord {
    int bassRoot;                // MIDI note in the bass register
    std::array<int, 3> voicing;  // pad voices around middle C
};

constexpr Chord kAm{33, {57, 60, 64}};
constexpr Chord kF{29, {57, 60, 65}};
constexpr Chord kFmaj7{29, {57, 60, 64}};
constexpr Chord kC{36, {55, 60, 64}};
constexpr Chord kG{31, {55, 59, 62}};
constexpr Chord kDm{38, {57, 62, 65}};
constexpr Chord kEm{40, {55, 59, 64}};
constexpr Chord kE{40, {56, 59, 64}};

using Progression = std::array<Chord, kBars>;

struct Tone {
    int row;
    int midi;
    int length;          // rows until the next tone or a cut
    bool slide = false;  // glide from the previous tone instead of striking
};
using Line = std::vector<Tone>;

// The instruments, made once: sample i + 1 is instrument i + 1.
const std::vector<S3mSample>& samples() {
    static const std::vector<S3mSample> made = {makeKick(),    makeSnare(), makeClosedHat(),
                                                makeOpenHat(), makeCrash(), makeBass(),
                                                makeLead(),    makePad(),   makeBell()};
    return made;
}

int middleCOf(int instrument) {
    switch (instrument) {
        case kBass:
            return kBassMiddleC;
        case kLead:
            return kLeadMiddleC;
        case kPad:
            return kPadMiddleC;
        case kBell:
            return kBellMiddleC;
        default:
            return 60;
    }
}

// Mix levels: every volume written for an instrument is scaled by its gain (in 64ths).
int gainOf(int instrument) {
    switch (instrument) {
        case kBass:
            return 50;
        case kPad:
            return 54;
        case kLead:
            return 72;
        case kSnare:
            return 70;
        case kClosedHat:
        case kOpenHat:
            return 96;
        default:
            return 64;
    }
}

class Pattern {
  public:
    S3mPattern cells{kChannelCount};

    void note(int row, int channel, int instrument, int midi, int volume = -1) {
        if (row < 0 || row >= kS3mRows) return;
        S3mCell& cell = cells.at(row, channel);
        cell.note = noteByte(instrument, midi);
        cell.instrument = static_cast<std::uint8_t>(instrument);
        if (volume >= 0)
            cell.volume = static_cast<std::uint8_t>(std::min(volume * gainOf(instrument) / 64, 64));
    }
    void hit(int row, int channel, int instrument, int volume) {
        note(row, channel, instrument, 60, volume);
    }
    void cut(int row, int channel) {
        if (row < 0 || row >= kS3mRows) return;
        cells.at(row, channel).note = kS3mNoteCut;
    }
    void effect(int row, int channel, char letter, int info) {
        if (row < 0 || row >= kS3mRows) return;
        S3mCell& cell = cells.at(row, channel);
        if (cell.effect != 0) return;  // the first effect written to a cell wins
        cell.effect = s3mEffect(letter);
        cell.info = static_cast<std::uint8_t>(info);
    }
    bool starts(int row, int channel) const { return cells.at(row, channel).note != kS3mNoNote; }
};

// --- Harmony -----------------------------------------------------------------

void pads(Pattern& p, const Progression& chords, int volume) {
    for (int bar = 0; bar < kBars; ++bar) {
        if (bar > 0 && chords[bar].voicing == chords[bar - 1].voicing) continue;
        for (int voice = 0; voice < 3; ++voice) {
            p.note(bar * kBarRows, kPadChannel + voice, kPad, chords[bar].voicing[voice],
                   volume - (voice == 2 ? 4 : 0));
        }
    }
}

// Slides every pad voice up (positive) or down over the given rows, on every `step`th row.
void padSlide(Pattern& p, int fromRow, int toRow, int perTick, int step = 2) {
    const int info = perTick > 0 ? perTick << 4 : -perTick;
    for (int row = fromRow; row < toRow; row += step) {
        for (int voice = 0; voice < 3; ++voice) p.effect(row, kPadChannel + voice, 'D', info);
    }
}

// --- Bass --------------------------------------------------------------------

void bassHold(Pattern& p, const Progression& chords, int volume) {
    for (int bar = 0; bar < kBars; ++bar) {
        if (bar > 0 && chords[bar].bassRoot == chords[bar - 1].bassRoot) continue;
        p.note(bar * kBarRows, kBassChannel, kBass, chords[bar].bassRoot, volume);
    }
}

// Short notes on the given rows of each bar: root, root, octave, fifth.
void bassStabs(Pattern& p, const Progression& chords, const std::vector<int>& rows, int length,
               int volume) {
    static constexpr int kSteps[] = {0, 0, 12, 7};
    for (int bar = 0; bar < kBars; ++bar) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int row = bar * kBarRows + rows[i];
            p.note(row, kBassChannel, kBass, chords[bar].bassRoot + kSteps[i % 4],
                   volume - (i % 2) * 6);
            if (!p.starts(row + length, kBassChannel) && row + length < kS3mRows)
                p.cut(row + length, kBassChannel);
        }
    }
}

// Eighth notes jumping between the root and its octave.
void bassOctaves(Pattern& p, const Progression& chords, int volume) {
    for (int row = 0; row < kS3mRows; row += 2) {
        const Chord& chord = chords[row / kBarRows];
        const bool up = (row / 2) % 2 == 1;
        p.note(row, kBassChannel, kBass, chord.bassRoot + (up ? 12 : 0), up ? volume - 12 : volume);
    }
}

// Eighth notes on the root, growing louder toward the end of the pattern.
void bassPulse(Pattern& p, const Progression& chords, int fromVolume, int toVolume) {
    for (int row = 0; row < kS3mRows; row += 2) {
        const int volume = fromVolume + (toVolume - fromVolume) * row / (kS3mRows - 2);
        p.note(row, kBassChannel, kBass, chords[row / kBarRows].bassRoot,
               (row % 4 == 0) ? volume : volume - 8);
    }
}

// Root on the beat, octave on the off-beat, root again a sixteenth later.
void bassGroove(Pattern& p, const Progression& chords, int volume) {
    for (int beat = 0; beat < kS3mRows; beat += 4) {
        const int root = chords[beat / kBarRows].bassRoot;
        p.note(beat, kBassChannel, kBass, root, volume);
        p.note(beat + 2, kBassChannel, kBass, root + 12, volume - 16);
        p.note(beat + 3, kBassChannel, kBass, root, volume - 10);
    }
}

// --- Drums -------------------------------------------------------------------

void everyBar(Pattern& p, int channel, int instrument, const std::vector<int>& rows, int volume,
              int bars = kBars) {
    for (int bar = 0; bar < bars; ++bar) {
        for (int row : rows) p.hit(bar * kBarRows + row, channel, instrument, volume);
    }
}

// Sixteenth hats: accented on the beat, open on the off-beat eighths.
void hatsSixteenths(Pattern& p, int volume) {
    for (int row = 0; row < kS3mRows; ++row) {
        if (row % 4 == 2) {
            p.hit(row, kHatChannel, kOpenHat, volume - 4);
        } else {
            p.hit(row, kHatChannel, kClosedHat, row % 2 == 0 ? volume : volume - 12);
        }
    }
}

void hatsEighths(Pattern& p, int fromVolume, int toVolume, bool offbeatOnly) {
    for (int row = offbeatOnly ? 2 : 0; row < kS3mRows; row += offbeatOnly ? 4 : 2) {
        p.hit(row, kHatChannel, kClosedHat,
              fromVolume + (toVolume - fromVolume) * row / (kS3mRows - 1));
    }
}

// A snare run over the given rows, rising from one volume to another.
void snareRun(Pattern& p, const std::vector<int>& rows, int fromVolume, int toVolume) {
    const int last = static_cast<int>(rows.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        p.hit(rows[i], kSnareChannel, kSnare,
              fromVolume + (toVolume - fromVolume) * i / std::max(1, last));
    }
}

void clearDrums(Pattern& p, int fromRow) {
    for (int row = fromRow; row < kS3mRows; ++row) {
        for (int channel : {kKickChannel, kSnareChannel}) p.cells.at(row, channel) = S3mCell{};
    }
}

// --- Melody ------------------------------------------------------------------

// A note's period as the player counts it: 8363 * 1712 / rate at C-4, halving
// with each octave up.
double periodOf(int instrument, int midi) {
    const double rate = samples().at(static_cast<std::size_t>(instrument - 1)).middleC;
    return 8363.0 * 1712 / rate / std::pow(2.0, (midi - middleCOf(instrument)) / 12.0);
}

// The tone-portamento speed that glides between two notes in about a row and a
// half: the player moves the period 4 units per step on five ticks of each row.
int glideSpeed(int instrument, int fromMidi, int toMidi) {
    const double distance = std::abs(periodOf(instrument, fromMidi) - periodOf(instrument, toMidi));
    return std::clamp(static_cast<int>(std::ceil(distance / (4 * 5 * 1.5))), 1, 0xDF);
}

// A singer's vibrato: about 5.5 Hz and about 18 cents either way, as wide at
// every pitch. Fine vibrato (U) at depth d swings the period by 255 * d / 128
// units, which is more cents the shorter the period, so the depth follows the
// period; H counts depth in fours and takes over where U's 15 is too shallow.
constexpr int kVibratoSpeed = 8;
constexpr double kVibratoCents = 18.0;
constexpr int kVibratoDelayRows = 2;  // the tone settles before it starts to sing

std::pair<char, int> vibratoFor(int instrument, int midi, double share = 1.0) {
    const double unitCents = 1200 * std::log2(1 + 255.0 / 128 / periodOf(instrument, midi));
    const int depth = std::max(1, static_cast<int>(std::lround(share * kVibratoCents / unitCents)));
    if (depth <= 15) return {'U', kVibratoSpeed << 4 | depth};
    return {'H', kVibratoSpeed << 4 | std::min(15, (depth + 2) / 4)};
}

// Plays a line; long lead notes get vibrato (a bell does not sing), and a note ends at its length
// unless the next one starts there. Tones marked to slide are reached by portamento.
void melody(Pattern& p, int channel, int instrument, const Line& line, int volume,
            int rowShift = 0) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Tone& tone = line[i];
        const int row = tone.row + rowShift;
        if (row >= kS3mRows) continue;
        p.note(row, channel, instrument, tone.midi, volume);
        if (tone.slide && i > 0) {
            p.effect(row, channel, 'G', glideSpeed(instrument, line[i - 1].midi, tone.midi));
            p.effect(row + 1, channel, 'G', 0);
        }
        if (tone.length >= 6 && instrument == kLead) {
            // Half as wide for its first row, then full.
            for (int r = row + kVibratoDelayRows; r < row + tone.length; ++r) {
                const auto [letter, info] =
                    vibratoFor(instrument, tone.midi, r == row + kVibratoDelayRows ? 0.5 : 1.0);
                p.effect(r, channel, letter, info);
            }
        }
        const int end = row + tone.length;
        if (end < kS3mRows && !p.starts(end, channel)) {
            bool next = false;
            for (const Tone& other : line) next = next || other.row + rowShift == end;
            if (!next) p.cut(end, channel);
        }
    }
}

// Whether a tone lies a semitone from a tone of the chord, in any octave: against
// the pad or against a line that plays the chord's tones, it rubs.
bool rubs(int midi, const Chord& chord) {
    return std::any_of(chord.voicing.begin(), chord.voicing.end(), [midi](int voice) {
        const int apart = std::abs(midi - voice) % 12;
        return apart == 1 || apart == 11;
    });
}

// A quieter copy of a line three rows late on the other side: the tracker echo.
// The lead's echo starts past the attack, so it rings softer than the original.
// An echoed tone falls silent where the line moves a semitone away from it (a
// step from E to F would rub against the E still echoing), and one left shorter
// than two rows is not struck at all. An echoed tone that would rub against the
// next bar's chord stops at the bar.
void echo(Pattern& p, int instrument, const Line& line, const Progression& chords, int volume) {
    constexpr int kDelay = 3;
    const auto semitoneFromLine = [&line](int midi, int row) {
        return std::any_of(line.begin(), line.end(), [midi, row](const Tone& tone) {
            const int apart = std::abs(midi - tone.midi) % 12;
            return row >= tone.row && row < tone.row + tone.length && (apart == 1 || apart == 11);
        });
    };
    Line echoed;
    for (std::size_t i = 0; i < line.size(); ++i) {
        Tone late = line[i];
        late.length = 0;
        while (late.length < line[i].length &&
               !semitoneFromLine(late.midi, late.row + kDelay + late.length))
            ++late.length;
        if (late.length < std::min(2, line[i].length)) continue;
        // A glide needs the tone before it still sounding.
        late.slide = late.slide && !echoed.empty() && echoed.back().row == line[i - 1].row &&
                     echoed.back().row + echoed.back().length == late.row;
        echoed.push_back(late);
    }
    melody(p, kEchoChannel, instrument, echoed, volume, kDelay);
    for (const Tone& tone : echoed) {
        const int start = tone.row + kDelay;
        if (instrument == kLead && !tone.slide) p.effect(start, kEchoChannel, 'O', 0x08);
        const int bar = (start / kBarRows + 1) * kBarRows;
        if (bar < start + tone.length && bar < kS3mRows && !p.starts(bar, kEchoChannel) &&
            rubs(tone.midi, chords[bar / kBarRows]))
            p.cut(bar, kEchoChannel);
    }
}

// A harmony under a line: each tone takes the tone of the chord beneath it that
// lies nearest a scale third lower (A natural minor), between a minor third and
// a major sixth below, so a held harmony note never rubs against the pad.
Line harmonyBelow(const Line& line, const Progression& chords) {
    static constexpr int kScale[] = {0, 2, 3, 5, 7, 8, 10};  // from A
    Line lower = line;
    for (Tone& tone : lower) {
        const int degree = (tone.midi - 57 + 120) % 12;
        int third = tone.midi - 4;
        for (int i = 0; i < 7; ++i) {
            if (kScale[i] == degree)
                third = tone.midi + kScale[(i + 5) % 7] - degree - (i < 2 ? 12 : 0);
        }
        const Chord& chord = chords[tone.row / kBarRows];
        const auto inChord = [&chord](int midi) {
            return std::any_of(chord.voicing.begin(), chord.voicing.end(),
                               [midi](int voice) { return (voice - midi) % 12 == 0; });
        };
        int best = third, bestDistance = 99;
        for (int midi = tone.midi - 3; midi >= tone.midi - 9; --midi) {
            if (inChord(midi) && std::abs(midi - third) < bestDistance) {
                best = midi;
                bestDistance = std::abs(midi - third);
            }
        }
        tone.midi = best;
    }
    return lower;
}

// Broken chords on the bell: the chord tones an octave up, in the given order.
void bellArpeggio(Pattern& p, const Progression& chords, int stepRows,
                  const std::vector<int>& order, int volume, int fromRow = 0,
                  int toRow = kS3mRows) {
    int i = 0;
    for (int row = fromRow; row < toRow; row += stepRows, ++i) {
        const Chord& chord = chords[row / kBarRows];
        const int pick = order[static_cast<std::size_t>(i) % order.size()];
        p.note(row, kBellChannel, kBell, chord.voicing[pick % 3] + 12 * (1 + pick / 3), volume);
    }
}

// Bell stabs on chosen rows of each bar, walking up the chord, each damped two
// and a half rows after it is struck so that the next stab is heard as a stroke.
void bellStabs(Pattern& p, const Progression& chords, const std::vector<int>& rows,
               const std::vector<int>& order, int volume) {
    for (int bar = 0; bar < kBars; ++bar) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int pick = order[i % order.size()];
            const int row = bar * kBarRows + rows[i];
            p.note(row, kBellChannel, kBell, chords[bar].voicing[pick % 3] + 12 * (1 + pick / 3),
                   volume);
            if (!p.starts(row + 2, kBellChannel)) p.effect(row + 2, kBellChannel, 'S', 0xC3);
        }
    }
}

// Held notes whose pitch runs up and down the chord by arpeggio, struck twice a bar.
void leadArpeggio(Pattern& p, const std::array<std::pair<int, int>, kBars>& notes, int fromVolume,
                  int toVolume) {
    for (int row = 0; row < kS3mRows; ++row) {
        const auto& [midi, intervals] = notes[row / kBarRows];
        const int volume = fromVolume + (toVolume - fromVolume) * row / (kS3mRows - 1);
        if (row % 8 == 0) p.note(row, kLeadChannel, kLead, midi, volume);
        p.effect(row, kLeadChannel, 'J', intervals);
    }
}

// Nothing carries over into a pattern in the melodic channels unless written.
void silenceCarryOver(Pattern& p) {
    for (int channel : {kBassChannel, kLeadChannel, kEchoChannel, kBellChannel}) {
        if (!p.starts(0, channel)) p.cut(0, channel);
    }
}

// --- The lines ---------------------------------------------------------------

const Line kThemeA = {{0, 76, 3},  {3, 74, 3},  {6, 72, 2},  {8, 74, 2},  {10, 76, 6},
                      {16, 77, 3}, {19, 76, 3}, {22, 72, 2}, {24, 69, 4}, {28, 72, 4},
                      {32, 79, 3}, {35, 76, 3}, {38, 72, 2}, {40, 74, 2}, {42, 76, 6},
                      {48, 74, 6}, {54, 71, 2}, {56, 67, 4}, {60, 71, 4}};
const Line kThemeB = {{0, 81, 6},  {6, 79, 2},        {8, 76, 4},  {12, 79, 4}, {16, 77, 6},
                      {22, 76, 2}, {24, 72, 4},       {28, 69, 4}, {32, 72, 3}, {35, 76, 3},
                      {38, 79, 2}, {40, 84, 4, true}, {44, 83, 2}, {46, 79, 2}, {48, 79, 10},
                      {58, 74, 2}, {60, 71, 4}};
// The text parts speak on rows 0, 3, 9 and 12 of each bar, and so does the lead.
const Line kTextRiff = {{0, 76, 3},  {3, 72, 6},  {9, 74, 3},  {12, 76, 4}, {16, 77, 3},
                        {19, 72, 6}, {25, 74, 3}, {28, 72, 4}, {32, 79, 3}, {35, 76, 6},
                        {41, 74, 3}, {44, 72, 4}, {48, 74, 9}, {57, 71, 3}, {60, 67, 4}};
const Line kTextCall = {{0, 72, 3},  {3, 76, 6},  {9, 74, 3},  {12, 72, 4}, {16, 69, 3},
                        {19, 72, 6}, {25, 77, 3}, {28, 76, 4}, {32, 74, 3}, {35, 77, 6},
                        {41, 81, 3}, {44, 77, 4}, {48, 76, 9}, {57, 80, 3}, {60, 83, 4, true}};
// Over F the line steps down to D, not E: the bells play F above it.
const Line kTunnelRise = {{0, 81, 3},         {3, 79, 3},  {6, 77, 2},  {8, 74, 4},  {12, 72, 4},
                          {16, 74, 3},        {19, 76, 3}, {22, 79, 2}, {24, 83, 4}, {28, 79, 4},
                          {32, 81, 10, true}, {42, 79, 2}, {44, 76, 4}, {48, 72, 3}, {51, 76, 3},
                          {54, 79, 2},        {56, 81, 8}};
const Line kTunnelTurn = {{0, 77, 3},  {3, 81, 3},  {6, 84, 2},  {8, 81, 4},
                          {12, 77, 4}, {16, 79, 3}, {19, 83, 3}, {22, 86, 2},
                          {24, 83, 4}, {28, 79, 4}, {32, 83, 8}, {40, 80, 4},
                          {44, 76, 4}, {48, 71, 4}, {52, 74, 4}, {56, 80, 8}};
const Line kLiftBells = {{0, 74, 6},  {6, 77, 2},  {8, 81, 8},  {16, 79, 6},
                         {22, 76, 2}, {24, 83, 8}, {32, 81, 6}, {38, 77, 2},
                         {40, 84, 8}, {48, 83, 8}, {56, 86, 8}};
const Line kLiftBellsHigh = {{0, 86, 6},  {6, 84, 2},  {8, 81, 8},  {16, 83, 6},
                             {22, 79, 2}, {24, 76, 8}, {32, 77, 4}, {36, 81, 4},
                             {40, 84, 4}, {44, 89, 4}, {48, 88, 16}};
// The plasma's top line: the theme's opening an octave up, its runs filled in
// with passing notes.
const Line kPlasmaA = {{0, 88, 3},  {3, 86, 3},  {6, 84, 2},  {8, 86, 2},  {10, 88, 6}, {16, 89, 3},
                       {19, 88, 3}, {22, 84, 2}, {24, 81, 4}, {28, 84, 2}, {30, 86, 2}, {32, 91, 4},
                       {36, 88, 2}, {38, 86, 2}, {40, 84, 2}, {42, 86, 2}, {44, 88, 4}, {48, 86, 6},
                       {54, 83, 2}, {56, 79, 2}, {58, 81, 2}, {60, 83, 2}, {62, 86, 2}};
// Its answer turns the opening upside down, climbs to A6 and holds it for half
// a bar, then falls to the leading note over E.
const Line kPlasmaB = {{0, 84, 3},  {3, 86, 3},  {6, 88, 2},  {8, 86, 2},  {10, 84, 6},
                       {16, 86, 3}, {19, 88, 3}, {22, 89, 2}, {24, 88, 4}, {28, 89, 4},
                       {32, 93, 8}, {40, 91, 2}, {42, 88, 2}, {44, 86, 4}, {48, 88, 6},
                       {54, 86, 2}, {56, 83, 2}, {58, 80, 4}};
const Line kCreditsA = {{0, 76, 8},  {8, 74, 4},  {12, 72, 4}, {16, 72, 12}, {28, 69, 4},
                        {32, 67, 8}, {40, 72, 4}, {44, 76, 4}, {48, 74, 16}};
// Over the F major seventh the line keeps clear of F: the pad holds E beneath it.
const Line kCreditsB = {{0, 76, 8},  {8, 79, 4},  {12, 76, 4}, {16, 81, 12}, {28, 79, 4},
                        {32, 74, 8}, {40, 77, 4}, {44, 81, 4}, {48, 80, 16}};
const Line kClosing = {{0, 76, 8},  {8, 74, 4},  {12, 72, 4},       {16, 72, 8},
                       {24, 71, 4}, {28, 72, 4}, {32, 69, 32, true}};

// --- The sections ------------------------------------------------------------

// Orders 0-2: pad and bell alone, then bass and hats, then a first beat.
Pattern introRings() {
    const Progression chords = {kAm, kAm, kF, kF};
    Pattern p;
    pads(p, chords, 6);
    padSlide(p, 1, 12, 1);
    for (int voice = 0; voice < 3; ++voice)
        p.note(32, kPadChannel + voice, kPad, chords[2].voicing[voice], 38);
    for (int row = 0; row < kS3mRows; row += 4) {
        static constexpr int kOrder[] = {0, 2, 1, 2, 0, 2, 1, 3};
        const Chord& chord = chords[row / kBarRows];
        const int pick = kOrder[(row / 4) % 8];
        const int midi = chord.voicing[pick % 3] + 12 * (1 + pick / 3);
        const int volume = std::min(30, 12 + row);
        p.note(row, kBellChannel, kBell, midi, volume);
        p.note(row + 2, kEchoChannel, kBell, midi, volume / 3);
    }
    return p;
}

Pattern introPicture() {
    const Progression chords = {kC, kC, kG, kG};
    Pattern p;
    pads(p, chords, 36);
    bassHold(p, chords, 36);
    hatsEighths(p, 8, 30, true);
    for (int row = 0; row < kS3mRows; row += 4) {
        static constexpr int kOrder[] = {0, 2, 1, 2, 0, 2, 1, 3};
        const Chord& chord = chords[row / kBarRows];
        const int pick = kOrder[(row / 4) % 8];
        const int midi = chord.voicing[pick % 3] + 12 * (1 + pick / 3);
        p.note(row, kBellChannel, kBell, midi, 30);
        p.note(row + 2, kEchoChannel, kBell, midi, 10);
    }
    p.hit(48, kKickChannel, kKick, 32);
    p.hit(56, kKickChannel, kKick, 40);
    return p;
}

Pattern introLogo() {
    const Progression chords = {kAm, kF, kC, kG};
    Pattern p;
    pads(p, chords, 40);
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = chords[bar].bassRoot;
        p.note(bar * kBarRows, kBassChannel, kBass, root, 48);
        p.note(bar * kBarRows + 10, kBassChannel, kBass, root + 12, 36);
        p.note(bar * kBarRows + 12, kBassChannel, kBass, root, 42);
    }
    everyBar(p, kKickChannel, kKick, {0, 8}, 52, 3);
    p.hit(48, kKickChannel, kKick, 56);
    hatsEighths(p, 22, 34, false);
    // The theme, first heard softly on the bell.
    const Line fragment(kThemeA.begin(), kThemeA.begin() + 10);
    melody(p, kBellChannel, kBell, fragment, 36);
    echo(p, kBell, fragment, chords, 12);
    bellArpeggio(p, chords, 2, {0, 1, 2, 3}, 24, 32, 48);
    snareRun(p, {52, 56, 58, 60, 61, 62, 63}, 24, 58);
    return p;
}

// Orders 3-4 and 9-10: the words fall on rows 0, 3, 9 and 12 of each bar, and
// so do kick, kick, kick, snare, the bass and the bell.
Pattern textBeat(const Progression& chords, const Line& lead, bool opening) {
    static const std::vector<int> kCueRows = {0, 3, 9, 12};
    Pattern p;
    if (opening) p.hit(0, kCrashChannel, kCrash, 58);
    pads(p, chords, 30);
    bassStabs(p, chords, kCueRows, 2, 60);
    everyBar(p, kKickChannel, kKick, {0, 3, 9}, 62);
    everyBar(p, kSnareChannel, kSnare, {12}, 56);
    for (int bar = 0; bar < kBars; ++bar) {
        const int base = bar * kBarRows;
        for (int row : {2, 6, 10}) p.hit(base + row, kHatChannel, kClosedHat, 30);
        for (int row : {5, 7, 13}) p.hit(base + row, kHatChannel, kClosedHat, 14);
        p.hit(base + 14, kHatChannel, kOpenHat, 26);
    }
    bellStabs(p, chords, kCueRows, {0, 1, 2, 1}, 26);
    melody(p, kLeadChannel, kLead, lead, 38);
    echo(p, kLead, lead, chords, 14);
    if (!opening) {
        // A roll into whatever follows: the tunnel, or later the rotozoom. Its first
        // stroke is a cue and is struck as hard as the other cues' snare.
        snareRun(p, {60, 61, 62, 63}, 56, 64);
    }
    return p;
}

// Orders 5-8: four to the floor, octave bass, the theme on the lead.
Pattern tunnel(const Progression& chords, const Line& lead, bool crash, bool fill, bool bells) {
    Pattern p;
    if (bells) bellArpeggio(p, chords, 2, {0, 1, 2, 3, 2, 1}, 18);
    if (crash) p.hit(0, kCrashChannel, kCrash, 64);
    pads(p, chords, 26);
    bassOctaves(p, chords, 54);
    // The snare leads the back beat; the kick under it gives way a little.
    everyBar(p, kKickChannel, kKick, {0, 8}, 64);
    everyBar(p, kKickChannel, kKick, {4, 12}, 54);
    everyBar(p, kSnareChannel, kSnare, {4, 12}, 60);
    hatsSixteenths(p, 30);
    melody(p, kLeadChannel, kLead, lead, 44);
    echo(p, kLead, lead, chords, 16);
    if (fill) {
        clearDrums(p, 56);
        p.hit(56, kKickChannel, kKick, 56);
        snareRun(p, {56, 57, 58, 59, 60, 61, 62, 63}, 26, 62);
        // The last stroke is damped half way through its row: a breath before the downbeat.
        p.effect(62, kSnareChannel, 'Q', 0x03);
        p.effect(63, kSnareChannel, 'S', 0xC3);
    }
    return p;
}

// Orders 11-12: a rising chord walk with arpeggios, building to the plasma.
Pattern lift(const Progression& chords, const std::array<std::pair<int, int>, kBars>& arps,
             const Line& bells, bool build) {
    Pattern p;
    pads(p, chords, 34);
    leadArpeggio(p, arps, build ? 34 : 20, build ? 50 : 34);
    melody(p, kBellChannel, kBell, bells, 36);
    echo(p, kBell, bells, chords, 14);
    if (!build) {
        p.hit(0, kCrashChannel, kCrash, 60);
        bassPulse(p, chords, 40, 52);
        everyBar(p, kKickChannel, kKick, {0, 10}, 58);
        everyBar(p, kSnareChannel, kSnare, {8}, 50);
        hatsEighths(p, 20, 30, false);
    } else {
        bassPulse(p, chords, 52, 62);
        everyBar(p, kKickChannel, kKick, {0, 4, 8, 12}, 62);
        everyBar(p, kSnareChannel, kSnare, {8}, 52, 2);
        snareRun(p, {32, 36, 40, 44}, 36, 46);
        std::vector<int> roll;
        for (int row = 48; row < kS3mRows; ++row) roll.push_back(row);
        snareRun(p, roll, 20, 58);
        for (int row = 60; row < kS3mRows; ++row) p.effect(row, kSnareChannel, 'Q', 0x03);
        hatsSixteenths(p, 28);
    }
    return p;
}

// Orders 13-14: everything at once, a top line of its own doubled an octave
// down with a harmony under it; the chords struck again on every half bar.
// The parts over the drums are held back and the kick strikes five times a bar,
// so that kick and snare carry the climax as they carry the tunnels.
Pattern plasma(const Progression& chords, const Line& lead, int leadVolume, bool fill) {
    Pattern p;
    p.hit(0, kCrashChannel, kCrash, 64);
    p.hit(32, kCrashChannel, kCrash, 36);
    for (int row = 0; row < kS3mRows; row += kBarRows / 2) {
        for (int voice = 0; voice < 3; ++voice) {
            const int channel = kPadChannel + voice;
            p.note(row, channel, kPad, chords[row / kBarRows].voicing[voice],
                   row % kBarRows == 0 ? 32 : 26);
            // The half-bar strikes start where the pad's loop does, past its slow rise.
            if (row % kBarRows != 0) p.effect(row, channel, 'O', kPadLoopStart >> 8);
        }
    }
    bassGroove(p, chords, 48);
    // A broken beat: the kick leaves the snare's strokes to the snare, which
    // answers it with ghost strokes.
    everyBar(p, kKickChannel, kKick, {0, 2, 8, 10, 14}, 64);
    everyBar(p, kSnareChannel, kSnare, {4, 12}, 64);
    everyBar(p, kSnareChannel, kSnare, {7, 11, 15}, 40);
    for (int row = 0; row < kS3mRows; ++row) {
        if (row % 4 == 2) p.hit(row, kHatChannel, kOpenHat, 30);
        if (row % 4 == 0 || row % 4 == 3) p.hit(row, kHatChannel, kClosedHat, row % 4 ? 20 : 30);
    }
    melody(p, kLeadChannel, kLead, lead, leadVolume);
    Line doubled = lead;
    for (Tone& tone : doubled) tone.midi -= 12;
    melody(p, kEchoChannel, kLead, doubled, 18);
    melody(p, kBellChannel, kBell, harmonyBelow(lead, chords), 22);
    if (fill) {
        clearDrums(p, 56);
        p.hit(56, kKickChannel, kKick, 56);
        snareRun(p, {56, 58, 60, 61}, 34, 60);
        // All but the pads rest for the last two rows, so the credits' first cue stands out.
        for (int channel : {kHatChannel, kBassChannel, kLeadChannel, kEchoChannel, kBellChannel}) {
            for (int row : {62, 63}) p.cells.at(row, channel) = S3mCell{};
            if (channel != kHatChannel) p.cut(62, channel);
        }
    }
    return p;
}

// Orders 15-16: the credits appear on rows 0 and 3 of each bar; a laid-back beat.
Pattern credits(const Progression& chords, const Line& lead, bool opening) {
    Pattern p;
    if (opening) p.hit(0, kCrashChannel, kCrash, 52);
    pads(p, chords, 36);
    bassStabs(p, chords, {0, 3, 10, 12}, 3, 52);
    everyBar(p, kKickChannel, kKick, {0, 3}, 62);
    everyBar(p, kSnareChannel, kSnare, {8}, 44);
    for (int bar = 0; bar < kBars; ++bar) {
        for (int row : {2, 6, 10}) p.hit(bar * kBarRows + row, kHatChannel, kClosedHat, 22);
        p.hit(bar * kBarRows + 14, kHatChannel, kOpenHat, 18);
    }
    bellStabs(p, chords, {0, 3}, {2, 0}, 30);
    melody(p, kLeadChannel, kLead, lead, 34);
    echo(p, kLead, lead, chords, 14);
    return p;
}

// Order 17: the theme's last words over a held A minor, dying away.
Pattern closing() {
    const Progression chords = {kAm, kFmaj7, kAm, kAm};
    Pattern p;
    p.hit(0, kKickChannel, kKick, 56);
    p.hit(0, kCrashChannel, kCrash, 56);
    pads(p, chords, 40);
    bassHold(p, chords, 48);
    static constexpr int kFall[] = {81, 76, 72, 69, 76, 72, 69, 64, 84, 81, 76, 72, 81, 76, 69, 64};
    for (int i = 0; i < 16; ++i) p.note(2 * i, kBellChannel, kBell, kFall[i], 26 - i / 2);
    p.note(40, kBellChannel, kBell, 81, 20);
    p.note(48, kBellChannel, kBell, 76, 14);
    p.note(56, kBellChannel, kBell, 69, 10);
    melody(p, kLeadChannel, kLead, kClosing, 40);
    echo(p, kLead, kClosing, chords, 14);
    padSlide(p, 36, kS3mRows, -1, 3);
    for (int row = 0; row < kS3mRows; ++row) {
        if (row >= 36 && row % 3 == 0) p.effect(row, kBassChannel, 'D', 0x01);
        // The held lead keeps its vibrato while it fades: K goes on with the last
        // vibrato at H's scale, so the fine vibrato before it is written as H.
        for (int channel : {kLeadChannel, kEchoChannel}) {
            S3mCell& cell = p.cells.at(row, channel);
            if (cell.effect == s3mEffect('U')) {
                cell.effect = s3mEffect('H');
                cell.info = static_cast<std::uint8_t>((cell.info & 0xF0) |
                                                      std::max(1, ((cell.info & 0x0F) + 2) / 4));
            }
            if (row >= 36 && row % 3 == 0 && cell.effect == s3mEffect('H')) {
                cell.effect = s3mEffect('K');
                cell.info = 0x01;
            }
        }
    }
    return p;
}

std::vector<S3mPattern> composePatterns() {
    const Progression main = {kAm, kF, kC, kG};
    std::vector<Pattern> patterns = {
        introRings(),
        introPicture(),
        introLogo(),
        textBeat(main, kTextRiff, true),
        textBeat({kAm, kF, kDm, kE}, kTextCall, false),
        tunnel(main, kThemeA, true, false, false),
        tunnel(main, kThemeB, false, true, false),
        tunnel({kF, kG, kAm, kAm}, kTunnelRise, true, true, true),
        // Tunnel C starts with a crash after the fill.
        tunnel({kF, kG, kE, kE}, kTunnelTurn, true, true, true),
        lift({kDm, kEm, kF, kG}, {{{74, 0x37}, {76, 0x37}, {77, 0x47}, {79, 0x47}}}, kLiftBells,
             false),
        lift({kDm, kEm, kF, kE}, {{{74, 0x37}, {76, 0x37}, {77, 0x47}, {76, 0x47}}}, kLiftBellsHigh,
             true),
        plasma(main, kPlasmaA, 40, false),
        // High in the treble a tone sounds louder than it is written: the answer
        // that climbs to A6 is played softer.
        plasma({kF, kG, kAm, kE}, kPlasmaB, 36, true),
        credits({kAm, kFmaj7, kC, kG}, kCreditsA, true),
        credits({kAm, kFmaj7, kDm, kE}, kCreditsB, false),
        closing(),
    };
    std::vector<S3mPattern> cells;
    for (Pattern& pattern : patterns) {
        silenceCarryOver(pattern);
        cells.push_back(pattern.cells);
    }
    return cells;
}

}  // namespace

// A player sounds note C-4 (byte 0x40) at the sample's middle-C rate, so the
// note a sample was made at is written as C-4.
std::uint8_t tune::noteByte(int instrument, int midi) {
    const int semitones = 48 + midi - middleCOf(instrument);  // C-4 is 48
    if (semitones < 0 || semitones >= 96) throw std::logic_error("tune: note out of range");
    return static_cast<std::uint8_t>((semitones / 12) << 4 | semitones % 12);
}

S3mModule composeTune() {
    S3mModule module;
    module.title = "Rings and Tunnels";
    module.globalVolume = 64;
    // Loud enough for about -15.5 LUFS, leaving the true peak below -1 dBTP.
    module.masterVolume = 52;
    module.speed = 6;
    module.tempo = 133;
    module.channelPan.assign(kChannelPan.begin(), kChannelPan.end());
    // Orders 9 and 10 replay the text patterns of orders 3 and 4.
    module.orders = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 4, 9, 10, 11, 12, 13, 14, 15, kS3mOrderEnd, kS3mOrderEnd};
    module.samples = samples();
    module.patterns = composePatterns();
    return module;
}

std::vector<std::uint8_t> makeTune() {
    return writeS3m(composeTune());
}
