// Writes the default highlight sound: a short two-note chime (G5 then D6, a rising fifth) of
// soft bell-like tones, as 16-bit mono PCM WAV. Usage: tarvex_make_chime OUTPUT.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {
constexpr int SampleRate = 22050;
constexpr double Length = 0.9; // seconds

struct Note {
    double start;     // seconds
    double frequency; // Hz
    double gain;
};

// One struck tone: a fundamental with two quieter overtones, a 4 ms attack and a decay that is
// faster for the higher partials, as in a small bell.
double Tone(const Note &note, double t)
{
    const double local = t - note.start;
    if (local < 0)
        return 0;
    const double attack = std::min(1.0, local / 0.004);
    const double w = 2 * std::numbers::pi * note.frequency * local;
    return note.gain * attack
           * (std::sin(w) * std::exp(-local * 5.0) + 0.35 * std::sin(2 * w) * std::exp(-local * 9.0)
              + 0.12 * std::sin(3 * w) * std::exp(-local * 14.0));
}

void PutLittleEndian(std::vector<char> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: tarvex_make_chime OUTPUT.wav\n", stderr);
        return 2;
    }
    const Note notes[] = {{0.0, 783.99, 0.42}, {0.14, 1174.66, 0.36}};
    const int frames = int(Length * SampleRate);
    std::vector<char> data;
    data.reserve(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / SampleRate;
        double sample = 0;
        for (const Note &note : notes)
            sample += Tone(note, t);
        // The last 50 ms fade to silence, so that the end makes no click.
        sample *= std::min(1.0, (Length - t) / 0.05);
        const auto value = std::int16_t(std::lround(std::clamp(sample, -1.0, 1.0) * 32767));
        PutLittleEndian(data, std::uint16_t(value), 2);
    }

    std::vector<char> file;
    const auto text = [&file](const char *four) { file.insert(file.end(), four, four + 4); };
    text("RIFF");
    PutLittleEndian(file, std::uint32_t(36 + data.size()), 4);
    text("WAVE");
    text("fmt ");
    PutLittleEndian(file, 16, 4);             // format chunk size
    PutLittleEndian(file, 1, 2);              // PCM
    PutLittleEndian(file, 1, 2);              // mono
    PutLittleEndian(file, SampleRate, 4);
    PutLittleEndian(file, SampleRate * 2, 4); // bytes per second
    PutLittleEndian(file, 2, 2);              // bytes per frame
    PutLittleEndian(file, 16, 2);             // bits per sample
    text("data");
    PutLittleEndian(file, std::uint32_t(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "tarvex_make_chime: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
