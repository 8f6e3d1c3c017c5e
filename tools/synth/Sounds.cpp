#include "tools/synth/Sounds.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <system_error>
#include <thread>

namespace fizz::synth {

namespace {

constexpr double kDt = 1.0 / kSampleRate;

// Fills `seconds` of audio from `sample(t)`, called once per sample in time order (so the
// callable may keep oscillator and filter state). The last moments fade out, so a voice cut
// while still faintly ringing never ends on a step.
template <typename F>
Buffer Render(double seconds, F&& sample) {
    Buffer out(SampleCount(seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(sample(static_cast<double>(i) * kDt));
    FadeEdges(out, 0.0, std::min(0.02, 0.2 * seconds));
    return out;
}

// Runs every job once, spread over the machine's cores; the results keep the jobs' order.
std::vector<Buffer> RenderAll(const std::vector<std::function<Buffer()>>& jobs) {
    std::vector<Buffer> results(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            results[i] = jobs[i]();
    };
    const std::size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(cores, jobs.size()); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return results;
}

void Place(Buffer& into, const Buffer& clip, double seconds, double gain) {
    MixInto(into, clip, SampleCount(seconds), static_cast<float>(gain));
}

// ---- Voices -------------------------------------------------------------------------------------

// One struck sine partial. Once it has fallen below -80 dB it is skipped altogether, which keeps
// long notes with quickly dying overtones cheap to render.
double Partial(Oscillator& sine, double hz, double t, double attack, double tau) {
    if (t > attack + 9.2 * tau) return 0.0;
    return Strike(t, attack, tau) * sine.Next(hz);
}

// A struck wooden bar: a strong fundamental, a quiet partial near the fourth harmonic and a
// faint one near the tenth, like a marimba key. Low keys ring longer.
Buffer Mallet(double hz, double brightness = 1.0) {
    const double tau = 0.42 * std::pow(262.0 / hz, 0.35);
    Oscillator p1(Wave::Sine), p4(Wave::Sine), p10(Wave::Sine);
    return Render(std::min(2.5, 5.5 * tau), [&](double t) {
        return Partial(p1, hz, t, 0.0025, tau) +
               brightness * 0.22 * Partial(p4, hz * 3.99, t, 0.0015, tau * 0.2) +
               brightness * 0.05 * Partial(p10, hz * 9.94, t, 0.001, tau * 0.06);
    });
}

// A small bell with glockenspiel-like partials; the upper ones die first.
Buffer Bell(double hz, double tau) {
    struct Overtone {
        double ratio, gain, decay;
    };
    constexpr std::array<Overtone, 4> partials{
        {{1.0, 1.0, 1.0}, {2.76, 0.32, 0.45}, {5.40, 0.12, 0.22}, {8.93, 0.04, 0.12}}};
    std::array<Oscillator, 4> oscillators{Oscillator(Wave::Sine), Oscillator(Wave::Sine),
                                          Oscillator(Wave::Sine), Oscillator(Wave::Sine)};
    return Render(std::min(2.5, 5.0 * tau), [&](double t) {
        double s = 0.0;
        for (std::size_t p = 0; p < partials.size(); ++p) {
            if (hz * partials[p].ratio > 16000.0) continue;
            s += partials[p].gain *
                 Partial(oscillators[p], hz * partials[p].ratio, t, 0.0015, tau * partials[p].decay);
        }
        return s;
    });
}

// The selection chime: a sine with a fading octave and twelfth and a tiny inharmonic "tine"
// at the start for the pluck. The fundamental dominates, so the pitch reads clearly.
Buffer Chime(double hz) {
    // No reverb here: a room colours pure tones unevenly, and the ten steps must sound equally loud.
    constexpr double tau = 0.11;
    Oscillator p1(Wave::Sine), p2(Wave::Sine), p3(Wave::Sine), tine(Wave::Sine);
    return Render(0.5, [&](double t) {
        return Strike(t, 0.003, tau) * p1.Next(hz) + 0.25 * Strike(t, 0.002, tau * 0.45) * p2.Next(2.0 * hz) +
               0.07 * Strike(t, 0.002, tau * 0.25) * p3.Next(3.0 * hz) +
               0.10 * Strike(t, 0.001, 0.01) * tine.Next(5.43 * hz);
    });
}

// A soft held tone for short phrases: triangle and sine, gently filtered, with a vibrato that
// fades in so the note starts steady.
Buffer Soft(double hz, double held, const Adsr& envelope, double vibrato) {
    Oscillator triangle(Wave::Triangle), sine(Wave::Sine), lfo(Wave::Sine);
    LowPass soften(hz * 5.0);
    return Render(held + envelope.release + 0.01, [&](double t) {
        const double f = hz * (1.0 + vibrato * std::min(1.0, t / 0.35) * lfo.Next(5.2));
        return envelope.Level(t, held) *
               soften.Process(static_cast<float>(0.55 * triangle.Next(f) + 0.5 * sine.Next(f)));
    });
}

// A mellow brass voice: two slightly detuned saws through a low-pass that opens with the level.
Buffer Brass(double hz, double held, double brightness) {
    const Adsr envelope{0.025, 0.18, 0.72, 0.3};
    Oscillator a(Wave::Saw), b(Wave::Saw, 0.37), lfo(Wave::Sine);
    Resonant tone(Resonant::Mode::LowPass, hz * 2.0, 0.9);
    return Render(held + envelope.release + 0.01, [&](double t) {
        const double level = envelope.Level(t, held);
        tone.Set(hz * (1.2 + brightness * 3.5 * level), 0.9);
        const double f = hz * (1.0 + 0.0045 * std::min(1.0, t / 0.3) * lfo.Next(5.6));
        return level * tone.Process(0.5f * (a.Next(f * 1.0025) + b.Next(f * 0.9975)));
    });
}

// A short buzzy reed for the sad phrases: a square softened by a low-pass "wah" that follows
// the level.
Buffer Reed(double hz, double held, double vibrato) {
    const Adsr envelope{0.04, 0.12, 0.8, 0.18};
    Oscillator square(Wave::Square), lfo(Wave::Sine);
    Resonant tone(Resonant::Mode::LowPass, hz * 2.0, 1.4);
    return Render(held + envelope.release + 0.01, [&](double t) {
        const double level = envelope.Level(t, held);
        tone.Set(hz * (1.0 + 3.0 * level), 1.4);
        const double f = hz * (1.0 + vibrato * std::min(1.0, t / 0.2) * lfo.Next(5.0));
        return level * tone.Process(square.Next(f));
    });
}

// A tuned noise burst: white noise through a resonant band-pass under a strike envelope.
Buffer Grain(double hz, double q, double attack, double tau, std::uint64_t seed) {
    Oscillator noise(Wave::Noise, 0.0, seed);
    Resonant band(Resonant::Mode::BandPass, hz, q);
    return Render(attack + 6.0 * tau,
                  [&](double t) { return Strike(t, attack, tau) * band.Process(noise.Next(0)); });
}

// A falling sine thump with a little filtered noise on top: landings, boxes, the body of a boom.
Buffer Thump(double fromHz, double toHz, double glide, double tau, double noise, std::uint64_t seed) {
    Oscillator body(Wave::Sine), hiss(Wave::Noise, 0.0, seed);
    LowPass dull(900.0);
    return Render(0.004 + 7.0 * tau, [&](double t) {
        return Strike(t, 0.003, tau) * body.Next(Sweep(fromHz, toHz, t, glide)) +
               noise * Strike(t, 0.001, tau * 0.3) * dull.Process(hiss.Next(0));
    });
}

// A rounded boom: noise under a closing low-pass and a falling sub sine, saturated softly.
Buffer Boom(double seconds, double tau, std::uint64_t seed) {
    Oscillator noise(Wave::Noise, 0.0, seed), sub(Wave::Sine);
    Resonant tone(Resonant::Mode::LowPass, 2500.0, 0.7);
    Buffer out = Render(seconds, [&](double t) {
        tone.Set(Sweep(2400.0, 140.0, t, seconds * 0.6), 0.7);
        return 0.9 * Strike(t, 0.006, tau) * tone.Process(noise.Next(0)) +
               0.8 * Strike(t, 0.005, tau * 1.3) * sub.Next(Sweep(95.0, 38.0, t, 0.45));
    });
    Normalize(out, -1.0);
    SoftClip(out, 0.85f);
    return out;
}

// Band-passed noise whose centre glides from `fromHz` to `toHz`, under a swell.
Buffer Whoosh(double fromHz, double toHz, double seconds, double rise, double q, std::uint64_t seed) {
    Oscillator noise(Wave::Noise, 0.0, seed);
    Resonant band(Resonant::Mode::BandPass, fromHz, q);
    return Render(seconds, [&](double t) {
        band.Set(Sweep(fromHz, toHz, t, seconds), q);
        return Swell(t, seconds, rise) * band.Process(noise.Next(0));
    });
}

// A soft, slowly wandering band of high noise under a swell: the air around sparkles.
Buffer Shimmer(double seconds, double rise, std::uint64_t seed) {
    Oscillator noise(Wave::Noise, 0.0, seed), wander(Wave::Sine);
    Resonant air(Resonant::Mode::BandPass, 7000.0, 1.5);
    return Render(seconds, [&](double t) {
        air.Set(7000.0 + 1500.0 * wander.Next(2.5), 1.5);
        return Swell(t, seconds, rise) * air.Process(noise.Next(0));
    });
}

// Scattered bell pings on a major pentatonic between two notes.
void Sparkle(Buffer& into, int count, double from, double span, int lowNote, int highNote, double gain,
             std::uint64_t seed) {
    constexpr std::array<int, 5> pentatonic{0, 2, 4, 7, 9};
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        const double when = from + span * std::pow(random.Uniform(), 1.6);
        int note = lowNote + static_cast<int>(random.Uniform() * (highNote - lowNote));
        while (std::find(pentatonic.begin(), pentatonic.end(), note % 12) == pentatonic.end())
            ++note;
        Place(into, Bell(NoteHz(note), random.Range(0.06, 0.16)), when, gain * random.Range(0.5, 1.0));
    }
}

// ---- Effects ------------------------------------------------------------------------------------

// C major pentatonic from C5: always consonant, however long the chain.
constexpr std::array<int, 10> kChainNotes{72, 74, 76, 79, 81, 84, 86, 88, 91, 93};

Buffer Selecting(int step) {
    return Chime(NoteHz(kChainNotes[static_cast<std::size_t>(step)]));
}

Buffer Pop(int variant) {
    struct Shape {
        double hz, rise, tau;
    };
    constexpr std::array<Shape, 4> shapes{
        {{380.0, 2.5, 0.016}, {450.0, 2.2, 0.014}, {330.0, 2.8, 0.018}, {520.0, 2.0, 0.013}}};
    const Shape& shape = shapes[static_cast<std::size_t>(variant)];
    // A bubble rings upwards as it closes; a second, smaller one follows just after.
    auto bubble = [](double hz, double rise, double tau) {
        Oscillator tone(Wave::Sine);
        const double seconds = 0.004 + 6.0 * tau;
        return Render(seconds, [&](double t) {
            return Strike(t, 0.0015, tau) * tone.Next(Sweep(hz, hz * rise, t, seconds));
        });
    };
    Buffer out = bubble(shape.hz, shape.rise, shape.tau);
    Place(out, bubble(shape.hz * 1.6, shape.rise * 0.9, shape.tau * 0.6), 0.022 + 0.004 * variant, 0.35);
    Place(out, Grain(3200.0, 1.5, 0.0005, 0.003, 11 + static_cast<std::uint64_t>(variant)), 0.0, 0.25);
    return out;
}

Buffer Drop(int variant) {
    constexpr std::array<double, 3> pitches{210.0, 240.0, 185.0};
    const double hz = pitches[static_cast<std::size_t>(variant)];
    Buffer out = Thump(hz, hz * 0.5, 0.05, 0.03, 0.0, 1);
    Place(out, Grain(1400.0 + 150.0 * variant, 1.2, 0.0008, 0.006, 21 + static_cast<std::uint64_t>(variant)),
          0.0, 0.3);
    LowPass soft(3500.0);
    for (float& s : out)
        s = soft.Process(s);
    return out;
}

Buffer StripedExplosion() {
    constexpr double seconds = 0.65;
    Buffer out = Whoosh(500.0, 7500.0, seconds, 0.3, 2.2, 31);
    Oscillator zap(Wave::Saw), sparkle(Wave::Sine);
    LowPass bright(6000.0);
    Place(out,
          Render(seconds,
                 [&](double t) {
                     return 0.3 * Strike(t, 0.003, 0.11) *
                                bright.Process(zap.Next(Sweep(1700.0, 260.0, t, 0.32))) +
                            0.25 * Swell(t, 0.45, 0.15) * sparkle.Next(Sweep(900.0, 2600.0, t, 0.4));
                 }),
          0.0, 1.0);
    Reverb room(0.4, 0.5);
    AddReverb(out, room, 0.3f, 0.2);
    return out;
}

Buffer DestroyPackage() {
    Buffer out = Thump(140.0, 50.0, 0.12, 0.1, 0.9, 41);
    Place(out, Grain(650.0, 1.5, 0.001, 0.03, 42), 0.0, 0.6);
    Place(out, Grain(1800.0, 2.0, 0.0005, 0.008, 43), 0.0, 0.25);
    SoftClip(out, 0.9f);
    return out;
}

Buffer Explosion() {
    Buffer out = Boom(1.1, 0.22, 51);
    Reverb room(0.55, 0.6);
    AddReverb(out, room, 0.3f, 0.3);
    return out;
}

Buffer ColorBombExplosion() {
    Buffer out = Boom(0.9, 0.16, 61);
    ApplyGain(out, 0.55f);
    Sparkle(out, 20, 0.0, 0.6, 84, 101, 0.28, 62);
    Place(out, Shimmer(0.9, 0.1, 63), 0.0, 0.2);
    Oscillator rise(Wave::Sine);
    Place(out,
          Render(0.5, [&](double t) { return Swell(t, 0.5, 0.2) * rise.Next(Sweep(500.0, 1600.0, t, 0.5)); }),
          0.0, 0.15);
    Reverb room(0.4, 0.5);
    AddReverb(out, room, 0.35f, 0.3);
    return out;
}

Buffer BlockDestroy() {
    // The crack (a sharp knock with two wooden body modes), then crumbs falling off, thinning out.
    Oscillator mode1(Wave::Sine), mode2(Wave::Sine);
    Buffer out = Render(0.2, [&](double t) {
        return Strike(t, 0.001, 0.028) * (0.6 * mode1.Next(410.0) + 0.35 * mode2.Next(1130.0));
    });
    Place(out, Grain(1900.0, 2.5, 0.0004, 0.01, 71), 0.0, 1.0);
    Place(out, Thump(160.0, 80.0, 0.06, 0.04, 0.5, 72), 0.0, 0.5);
    Random random(73);
    for (int i = 0; i < 16; ++i) {
        const double when = 0.02 + 0.42 * std::pow(random.Uniform(), 1.5);
        const double loudness = 0.55 * (1.0 - when / 0.5) * random.Range(0.4, 1.0);
        Place(out, Grain(random.Range(700.0, 3400.0), 4.0, 0.0008, random.Range(0.004, 0.01), 100 + i), when,
              loudness);
    }
    // Squash the first crack so the crumbs behind it are heard at the same peak level.
    Normalize(out, 0.0);
    SoftClip(out, 0.55f);
    return out;
}

Buffer IceCrack() {
    Oscillator noise(Wave::Noise, 0.0, 81);
    Resonant air(Resonant::Mode::HighPass, 3000.0, 0.7);
    Buffer out =
        Render(0.05, [&](double t) { return Strike(t, 0.0003, 0.006) * air.Process(noise.Next(0)); });
    // A glassy ring from a few inharmonic modes.
    constexpr std::array<double, 4> modes{2350.0, 3610.0, 5270.0, 7030.0};
    constexpr std::array<double, 4> gains{0.35, 0.28, 0.18, 0.1};
    for (std::size_t m = 0; m < modes.size(); ++m) {
        Oscillator ring(Wave::Sine, 0.1 * static_cast<double>(m));
        const double tau = 0.11 / (1.0 + 0.4 * static_cast<double>(m));
        Place(out, Render(0.5, [&](double t) { return Strike(t, 0.001, tau) * ring.Next(modes[m]); }), 0.0,
              gains[m]);
    }
    Random random(82);
    for (int i = 0; i < 6; ++i)
        Place(out, Grain(random.Range(4000.0, 8000.0), 2.0, 0.0003, 0.003, 200 + i), random.Range(0.01, 0.16),
              random.Range(0.3, 0.6));
    Normalize(out, 0.0);
    SoftClip(out, 0.6f);
    Reverb room(0.3, 0.3);
    AddReverb(out, room, 0.25f, 0.1);
    return out;
}

Buffer NoMatch() {
    // Two gentle falling thirds, like a shrug.
    const Adsr envelope{0.012, 0.2, 0.45, 0.22};
    Buffer out;
    constexpr std::array<int, 3> notes{69, 65, 62};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const bool last = i + 1 == notes.size();
        Place(out, Soft(NoteHz(notes[i]), last ? 0.4 : 0.16, envelope, last ? 0.006 : 0.0), 0.21 * i, 1.0);
    }
    Reverb room(0.5, 0.5);
    AddReverb(out, room, 0.3f, 0.25);
    return out;
}

Buffer AppearSpecial() {
    Buffer out;
    constexpr std::array<int, 8> notes{84, 86, 88, 91, 93, 96, 98, 100};
    for (std::size_t i = 0; i < notes.size(); ++i)
        Place(out, Bell(NoteHz(notes[i]), 0.16), 0.045 * i, 0.5);
    Place(out, Shimmer(0.7, 0.35, 91), 0.0, 0.22);
    Oscillator rise(Wave::Sine), lfo(Wave::Sine);
    Place(out,
          Render(0.6,
                 [&](double t) {
                     return Swell(t, 0.6, 0.5) *
                            rise.Next(Sweep(600.0, 1800.0, t, 0.6) * (1.0 + 0.01 * lfo.Next(9.0)));
                 }),
          0.0, 0.18);
    Reverb room(0.4, 0.5);
    AddReverb(out, room, 0.35f, 0.25);
    return out;
}

Buffer GameOver(int variant) {
    Buffer out;
    if (variant == 0) {
        // Four falling semitones on a muted reed, the last one drooping.
        constexpr std::array<int, 4> notes{67, 66, 65, 64};
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const bool last = i + 1 == notes.size();
            Place(out, Reed(NoteHz(notes[i]), last ? 0.75 : 0.24, last ? 0.012 : 0.0), 0.34 * i, 1.0);
        }
    } else {
        // A slow minor line over a soft A minor chord.
        const Adsr lead{0.02, 0.2, 0.7, 0.3};
        constexpr std::array<int, 4> notes{76, 74, 72, 69};
        constexpr std::array<double, 4> holds{0.22, 0.22, 0.22, 0.8};
        for (std::size_t i = 0; i < notes.size(); ++i)
            Place(out, Soft(NoteHz(notes[i]), holds[i], lead, i == 3 ? 0.007 : 0.003), 0.3 * i, 1.0);
        const Adsr pad{0.3, 0.3, 0.8, 0.5};
        for (int note : {57, 60, 64})
            Place(out, Soft(NoteHz(note), 0.65, pad, 0.0), 0.9, 0.22);
    }
    Reverb room(0.45, 0.55);
    AddReverb(out, room, 0.3f, 0.3);
    return out;
}

Buffer Complete(int variant) {
    Buffer out;
    if (variant == 0) {
        // Up the C major triad, then a held chord on brass with mallets doubling the climb.
        constexpr std::array<int, 3> climb{72, 76, 79};
        for (std::size_t i = 0; i < climb.size(); ++i) {
            Place(out, Brass(NoteHz(climb[i]), 0.1, 0.8), 0.13 * i, 0.45);
            Place(out, Mallet(NoteHz(climb[i] + 12)), 0.13 * i, 0.35);
        }
        for (int note : {72, 76, 79, 84})
            Place(out, Brass(NoteHz(note), 0.95, 0.9), 0.42, 0.3);
        Place(out, Mallet(NoteHz(96)), 0.42, 0.3);
        Sparkle(out, 8, 0.45, 0.8, 91, 103, 0.15, 301);
    } else {
        // A quick bell run, a bright "ta-da" and sparkles.
        constexpr std::array<int, 5> run{76, 79, 84, 88, 91};
        for (std::size_t i = 0; i < run.size(); ++i)
            Place(out, Bell(NoteHz(run[i]), 0.3), 0.07 * i, 0.35);
        Place(out, Brass(NoteHz(74), 0.08, 0.8), 0.36, 0.4);
        for (int note : {67, 72, 76, 79})
            Place(out, Brass(NoteHz(note), 1.0, 1.0), 0.5, 0.3);
        Place(out, Mallet(NoteHz(84)), 0.5, 0.4);
        Sparkle(out, 12, 0.5, 1.0, 88, 103, 0.15, 311);
    }
    Reverb room(0.5, 0.5);
    AddReverb(out, room, 0.3f, 0.5);
    return out;
}

Buffer Star(int variant) {
    // Each star climbs root, fifth, octave from a higher root than the one before.
    constexpr std::array<int, 3> roots{84, 88, 91};
    const int root = roots[static_cast<std::size_t>(variant)];
    Buffer out;
    const std::array<int, 3> notes{root, root + 7, root + 12};
    for (std::size_t i = 0; i < notes.size(); ++i)
        Place(out, Bell(NoteHz(notes[i]), 0.18), 0.06 * i, 0.5);
    Sparkle(out, 4 + 2 * variant, 0.12, 0.35, root + 5, root + 19, 0.2,
            401 + static_cast<std::uint64_t>(variant));
    Reverb room(0.35, 0.5);
    AddReverb(out, room, 0.3f, 0.2);
    return out;
}

Buffer GetStarIngredient() {
    Buffer out;
    constexpr std::array<int, 2> notes{83, 88};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Oscillator square(Wave::Square), sine(Wave::Sine);
        LowPass soft(4000.0);
        const double hz = NoteHz(notes[i]);
        const double tau = i == 0 ? 0.03 : 0.09;
        Place(out,
              Render(0.4,
                     [&](double t) {
                         return Strike(t, 0.002, tau) *
                                (0.35 * soft.Process(square.Next(hz)) + 0.6 * sine.Next(hz));
                     }),
              0.07 * i, 1.0);
    }
    Reverb room(0.3, 0.5);
    AddReverb(out, room, 0.2f, 0.1);
    return out;
}

Buffer Click() {
    Oscillator tone(Wave::Sine);
    Buffer out = Render(0.04, [&](double t) { return Strike(t, 0.0005, 0.006) * tone.Next(1800.0); });
    Place(out, Grain(4200.0, 1.5, 0.0003, 0.002, 501), 0.0, 0.5);
    return out;
}

Buffer Swish(int variant) {
    return variant == 0 ? Whoosh(350.0, 3200.0, 0.34, 0.6, 1.4, 601)
                        : Whoosh(3000.0, 420.0, 0.3, 0.3, 1.4, 602);
}

Buffer Cash() {
    // The drawer's clunk, the register's bell, then coins settling.
    Buffer out = Thump(180.0, 110.0, 0.04, 0.03, 0.8, 701);
    Place(out, Grain(900.0, 1.2, 0.0005, 0.01, 702), 0.0, 0.5);
    Place(out, Bell(NoteHz(100), 0.18), 0.06, 0.35);
    Place(out, Bell(NoteHz(96), 0.18), 0.06, 0.3);
    Random random(703);
    for (int i = 0; i < 9; ++i) {
        const double base = random.Range(2600.0, 4200.0);
        const double when = 0.1 + 0.45 * std::pow(random.Uniform(), 1.3);
        Oscillator a(Wave::Sine), b(Wave::Sine), c(Wave::Sine);
        Place(out,
              Render(0.3,
                     [&](double t) {
                         return Strike(t, 0.0005, 0.045) *
                                (0.5 * a.Next(base) + 0.3 * b.Next(base * 1.53) + 0.2 * c.Next(base * 2.41));
                     }),
              when, 0.3 * random.Range(0.5, 1.0));
    }
    Reverb room(0.4, 0.4);
    AddReverb(out, room, 0.25f, 0.2);
    return out;
}

Buffer Alert() {
    const Adsr envelope{0.006, 0.03, 0.8, 0.03};
    Buffer out;
    for (int i = 0; i < 2; ++i) {
        Oscillator triangle(Wave::Triangle), square(Wave::Square);
        Resonant soft(Resonant::Mode::LowPass, 3000.0, 0.6);
        const double hz = NoteHz(81);
        Place(out,
              Render(0.13,
                     [&](double t) {
                         return envelope.Level(t, 0.09) *
                                soft.Process(0.7f * triangle.Next(hz) + 0.25f * square.Next(hz));
                     }),
              0.16 * i, 1.0);
    }
    return out;
}

Buffer TimeOut() {
    // Two falling tones, rounded off so the buzz is clear without being harsh.
    const Adsr envelope{0.012, 0.1, 0.75, 0.12};
    Buffer out;
    constexpr std::array<double, 2> pitches{440.0, 330.0};
    constexpr std::array<double, 2> holds{0.22, 0.42};
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        Oscillator square(Wave::Square), sine(Wave::Sine);
        Resonant tone(Resonant::Mode::LowPass, 1400.0, 0.8);
        Place(out,
              Render(holds[i] + 0.14,
                     [&](double t) {
                         return envelope.Level(t, holds[i]) *
                                (0.5 * tone.Process(square.Next(pitches[i])) + 0.5 * sine.Next(pitches[i]));
                     }),
              0.3 * static_cast<double>(i), 1.0);
    }
    return out;
}

Buffer BoostBomb() {
    // The fuse: hiss with crackles, growing; then the whump.
    constexpr double fuse = 0.55;
    Oscillator noise(Wave::Noise, 0.0, 801);
    Resonant hiss(Resonant::Mode::BandPass, 4500.0, 0.9);
    Random flicker(805);
    LowPass smooth(60.0);
    double target = 0.5;
    std::size_t sample = 0;
    Buffer out = Render(fuse + 0.02, [&](double t) {
        if (sample++ % 441 == 0) target = flicker.Range(0.3, 1.0);
        const double level =
            (0.3 + 0.7 * Swell(t, fuse + 0.02, 0.9)) * smooth.Process(static_cast<float>(target));
        return 0.35 * level * hiss.Process(noise.Next(0));
    });
    Random random(802);
    for (int i = 0; i < 28; ++i)
        Place(out, Grain(random.Range(1800.0, 5500.0), 1.5, 0.0002, 0.0015, 900 + i), random.Range(0.0, fuse),
              random.Range(0.4, 1.0));
    FadeEdges(out, 0.03, 0.01);
    Buffer whump = Boom(0.7, 0.14, 803);
    Place(out, whump, fuse, 0.9);
    Place(out, Thump(120.0, 40.0, 0.25, 0.16, 0.0, 804), fuse, 0.6);
    SoftClip(out, 0.95f);
    Reverb room(0.3, 0.5);
    AddReverb(out, room, 0.25f, 0.2);
    return out;
}

Buffer BoostColorReplace() {
    constexpr double seconds = 0.95;
    Buffer out;
    // Three voices gliding up a swirl of fifths and octaves, wobbling against each other.
    constexpr std::array<double, 3> starts{400.0, 600.0, 800.0};
    for (std::size_t v = 0; v < starts.size(); ++v) {
        Oscillator tone(Wave::Sine), lfo(Wave::Sine, 0.3 * static_cast<double>(v));
        Place(out,
              Render(seconds,
                     [&](double t) {
                         const double f =
                             Sweep(starts[v], starts[v] * 4.0, t, seconds) * (1.0 + 0.02 * lfo.Next(6.0 + v));
                         return Swell(t, seconds, 0.35) * tone.Next(f);
                     }),
              0.0, 0.25);
    }
    Oscillator noise(Wave::Noise, 0.0, 811), swirl(Wave::Sine);
    Resonant band(Resonant::Mode::BandPass, 1500.0, 4.0);
    Place(out,
          Render(seconds,
                 [&](double t) {
                     band.Set(1700.0 + 1300.0 * swirl.Next(3.5), 4.0);
                     return Swell(t, seconds, 0.4) * band.Process(noise.Next(0));
                 }),
          0.0, 0.5);
    Reverb room(0.5, 0.4);
    AddReverb(out, room, 0.3f, 0.25);
    return out;
}

Buffer Shovel() {
    // A gritty scrape (noise whose level jitters every few milliseconds), then the clump lands.
    constexpr double scrape = 0.32;
    Oscillator noise(Wave::Noise, 0.0, 901);
    Resonant band(Resonant::Mode::BandPass, 900.0, 1.3);
    Random grit(902);
    LowPass smooth(180.0);
    double roughness = 1.0;
    std::size_t sample = 0;
    Buffer out = Render(scrape, [&](double t) {
        if (sample++ % 160 == 0) roughness = grit.Range(0.3, 1.0);
        band.Set(Sweep(700.0, 1300.0, t, scrape), 1.3);
        return Swell(t, scrape, 0.25) * smooth.Process(static_cast<float>(roughness)) *
               band.Process(noise.Next(0));
    });
    Place(out, Thump(150.0, 70.0, 0.06, 0.05, 0.7, 903), 0.3, 0.7);
    Random dirt(904);
    for (int i = 0; i < 7; ++i)
        Place(out, Grain(dirt.Range(600.0, 2200.0), 2.0, 0.0005, 0.006, 1000 + i),
              0.32 + dirt.Range(0.0, 0.16), dirt.Range(0.2, 0.45));
    return out;
}

// ---- Music --------------------------------------------------------------------------------------

// A loop of whole beats. Notes ringing past the end carry on from the start, and the master
// chain runs around twice so its state at the seam is the state mid-loop: the loop is seamless.
class Loop {
public:
    Loop(double bpm, int beats) : beatSeconds_(60.0 / bpm), mix_(SampleCount(beats * 60.0 / bpm), 0.0f) {}

    /// Queues a note: `sound` renders it (later, on any thread), mixed in at `beat` times `gain`.
    void Add(std::function<Buffer()> sound, double beat, double gain) {
        sounds_.push_back(std::move(sound));
        placements_.push_back({SampleCount(beat * beatSeconds_) % mix_.size(), static_cast<float>(gain)});
    }

    double BeatSeconds() const { return beatSeconds_; }

    Buffer Finish(double roomSize, float wet) {
        // Notes render in parallel but are mixed in the order they were added, so the sum (and
        // its rounding) never depends on the threads.
        const std::vector<Buffer> rendered = RenderAll(sounds_);
        const std::size_t size = mix_.size();
        for (std::size_t n = 0; n < rendered.size(); ++n)
            for (std::size_t i = 0; i < rendered[n].size(); ++i)
                mix_[(placements_[n].start + i) % size] += placements_[n].gain * rendered[n][i];
        Reverb room(roomSize, 0.5);
        HighPass rumble(25.0);
        LowPass air(9000.0);
        Buffer out(mix_.size());
        for (int lap = 0; lap < 2; ++lap) {
            for (std::size_t i = 0; i < mix_.size(); ++i) {
                const float dry = mix_[i];
                const float s = air.Process(rumble.Process(dry + wet * room.Process(dry)));
                if (lap == 1) out[i] = s;
            }
        }
        Normalize(out, kMusicPeakDb);
        return out;
    }

private:
    struct Placement {
        std::size_t start;
        float gain;
    };
    double beatSeconds_;
    Buffer mix_;
    std::vector<std::function<Buffer()>> sounds_;
    std::vector<Placement> placements_;
};

struct Chord {
    int bass;
    std::array<int, 4> tones;
};

// A warm pad: two detuned saws per note under a slow low-pass, swelling in and out.
Buffer Pad(const std::array<int, 4>& tones, double held, std::uint64_t seed) {
    const Adsr envelope{0.7, 0.6, 0.8, 1.2};
    Random random(seed);
    std::vector<Oscillator> saws;
    std::vector<double> pitches;
    for (int note : tones) {
        for (double cents : {-7.0, 6.0}) {
            saws.emplace_back(Wave::Saw, random.Uniform());
            pitches.push_back(NoteHz(note + cents / 100.0));
        }
    }
    Resonant tone(Resonant::Mode::LowPass, 900.0, 0.6);
    Oscillator lfo(Wave::Sine, random.Uniform());
    return Render(held + envelope.release, [&](double t) {
        float sum = 0.0f;
        for (std::size_t v = 0; v < saws.size(); ++v)
            sum += saws[v].Next(pitches[v]);
        tone.Set(850.0 + 250.0 * lfo.Next(0.15), 0.6);
        return envelope.Level(t, held) * tone.Process(sum / static_cast<float>(saws.size()));
    });
}

// A round bass: sine with a little triangle and second harmonic, plucked then held softly.
Buffer Bass(double hz, double held) {
    const Adsr envelope{0.008, 0.3, 0.55, 0.15};
    Oscillator sine(Wave::Sine), triangle(Wave::Triangle), second(Wave::Sine);
    LowPass soften(700.0);
    return Render(held + envelope.release, [&](double t) {
        return envelope.Level(t, held) *
               soften.Process(static_cast<float>(0.75 * sine.Next(hz) + 0.25 * triangle.Next(hz) +
                                                 0.35 * second.Next(2.0 * hz)));
    });
}

Buffer SoftKick() {
    return Thump(115.0, 48.0, 0.08, 0.09, 0.0, 1);
}

Buffer Shaker(std::uint64_t seed) {
    Oscillator noise(Wave::Noise, 0.0, seed);
    Resonant air(Resonant::Mode::HighPass, 6000.0, 0.7);
    return Render(0.12, [&](double t) { return Strike(t, 0.004, 0.018) * air.Process(noise.Next(0)); });
}

struct Note {
    double beat;
    double length;
    int pitch;
};

// Marimba eighths over each bar's chord, the pattern indexing the chord spread over two octaves.
void Arpeggio(Loop& loop, const std::vector<Chord>& bars, const std::vector<std::array<int, 8>>& patterns,
              double gain, std::uint64_t seed) {
    Random random(seed);
    for (std::size_t bar = 0; bar < bars.size(); ++bar) {
        const std::array<int, 8>& pattern = patterns[bar % patterns.size()];
        for (std::size_t step = 0; step < pattern.size(); ++step) {
            const int index = pattern[step];
            const int note = bars[bar].tones[static_cast<std::size_t>(index % 4)] + 12 * (index / 4);
            const double accent = step % 2 == 0 ? 1.0 : 0.78;
            loop.Add([=] { return Mallet(NoteHz(note), 0.8); }, 4.0 * bar + 0.5 * step,
                     gain * accent * random.Range(0.9, 1.0));
        }
    }
}

Buffer MapMusic() {
    // Relaxed: 80 bpm, eight bars, pad, rolling marimba, a sparse bell tune and a gentle bass.
    Loop loop(80.0, 32);
    const std::vector<Chord> bars{{36, {60, 64, 67, 71}}, {33, {57, 60, 64, 67}}, {41, {53, 57, 60, 64}},
                                  {43, {55, 59, 62, 64}}, {36, {60, 64, 67, 71}}, {40, {52, 55, 59, 62}},
                                  {41, {53, 57, 60, 64}}, {43, {55, 59, 62, 65}}};
    const double beat = loop.BeatSeconds();
    for (std::size_t bar = 0; bar < bars.size(); ++bar) {
        const Chord chord = bars[bar];
        loop.Add([=] { return Pad(chord.tones, 4.0 * beat, 1100 + bar); }, 4.0 * bar, 0.5);
        loop.Add([=] { return Bass(NoteHz(chord.bass), 1.4 * beat); }, 4.0 * bar, 0.4);
        loop.Add([=] { return Bass(NoteHz(chord.bass + 7), 0.9 * beat); }, 4.0 * bar + 2.0, 0.3);
    }
    Arpeggio(loop, bars, {{0, 2, 3, 4, 5, 4, 3, 2}, {0, 2, 4, 5, 6, 5, 4, 2}}, 0.32, 1200);
    const std::vector<Note> tune{{0, 2, 76},  {2, 2, 79},  {4, 3, 84},  {7, 1, 83},  {8, 2, 81},  {10, 1, 79},
                                 {11, 1, 76}, {12, 4, 74}, {16, 1, 76}, {17, 1, 79}, {18, 2, 83}, {20, 2, 83},
                                 {22, 2, 79}, {24, 2, 81}, {26, 2, 84}, {28, 2, 83}, {30, 2, 74}};
    for (const Note& note : tune)
        loop.Add([=] { return Bell(NoteHz(note.pitch), 0.35 + 0.1 * note.length); }, note.beat, 0.27);
    return loop.Finish(0.75, 0.35f);
}

Buffer LevelMusic() {
    // Livelier: 120 bpm, twelve bars of C G Am F, marimba eighths, a bell tune, plucked bass,
    // a soft kick on one and three and a shaker on the off-beats.
    Loop loop(120.0, 48);
    const Chord c{36, {60, 64, 67, 72}}, g{43, {55, 59, 62, 67}}, a{45, {57, 60, 64, 69}},
        f{41, {53, 57, 60, 65}};
    const std::vector<Chord> bars{c, g, a, f, c, g, f, g, a, f, c, g};
    const double beat = loop.BeatSeconds();
    for (std::size_t bar = 0; bar < bars.size(); ++bar) {
        const double start = 4.0 * bar;
        const Chord chord = bars[bar];
        loop.Add([=] { return Pad(chord.tones, 4.0 * beat, 2100 + bar); }, start, 0.32);
        const int root = chord.bass;
        loop.Add([=] { return Bass(NoteHz(root), 0.8 * beat); }, start, 0.45);
        loop.Add([=] { return Bass(NoteHz(root + 12), 0.35 * beat); }, start + 1.5, 0.26);
        loop.Add([=] { return Bass(NoteHz(root + 7), 0.8 * beat); }, start + 2.0, 0.38);
        loop.Add([=] { return Bass(NoteHz(root), 0.35 * beat); }, start + 3.5, 0.3);
        loop.Add(SoftKick, start, 0.35);
        loop.Add(SoftKick, start + 2.0, 0.28);
        for (int off = 0; off < 4; ++off)
            loop.Add([=] { return Shaker(2200 + 4 * bar + off); }, start + off + 0.5, 0.15);
    }
    Arpeggio(loop, bars, {{0, 1, 2, 3, 2, 1, 2, 3}, {0, 2, 1, 3, 2, 4, 3, 5}}, 0.24, 2300);
    const std::vector<Note> tune{
        {0, 1, 76},    {1, .5, 79},    {1.5, .5, 81},  {2, 1, 79},   {3, 1, 76},     {4, 1, 74},  {5, .5, 79},
        {5.5, .5, 83}, {6, 2, 86},     {8, 1, 84},     {9, .5, 83},  {9.5, .5, 81},  {10, 1, 76}, {11, 1, 81},
        {12, 1.5, 81}, {13.5, .5, 79}, {14, 2, 77},    {16, .5, 76}, {16.5, .5, 77}, {17, 1, 79}, {18, 1, 84},
        {19, 1, 79},   {20, 1, 83},    {21, 1, 86},    {22, 2, 79},  {24, 1, 81},    {25, 1, 84}, {26, 1, 81},
        {27, 1, 77},   {28, 2, 79},    {30, 1, 83},    {31, 1, 86},  {32, 1, 88},    {33, 1, 84}, {34, 1, 81},
        {35, 1, 84},   {36, 1.5, 84},  {37.5, .5, 81}, {38, 2, 77},  {40, 1, 76},    {41, 1, 79}, {42, 1, 84},
        {43, 1, 88},   {44, 1, 86},    {45, 1, 83},    {46, 2, 79}};
    for (const Note& note : tune)
        loop.Add([=] { return Bell(NoteHz(note.pitch), 0.25 + 0.12 * note.length); }, note.beat, 0.3);
    return loop.Finish(0.6, 0.25f);
}

// ---- Catalogue ----------------------------------------------------------------------------------

struct Recipe {
    const char* name;
    ClipKind kind;
    Buffer (*render)(int variant);
    int variant;
    // Sustained tones sound louder than clicks at the same peak, so a few sit a little lower.
    double peakDb = kEffectPeakDb;
};

template <Buffer (*F)()>
Buffer Plain(int) {
    return F();
}

std::vector<Recipe> Recipes() {
    std::vector<Recipe> recipes;
    constexpr std::array<const char*, 10> selecting{
        "selecting_0", "selecting_1", "selecting_2", "selecting_3", "selecting_4",
        "selecting_5", "selecting_6", "selecting_7", "selecting_8", "selecting_9"};
    for (int i = 0; i < 10; ++i)
        recipes.push_back({selecting[static_cast<std::size_t>(i)], ClipKind::Effect, Selecting, i});
    constexpr std::array<const char*, 4> pops{"pops_0", "pops_1", "pops_2", "pops_3"};
    for (int i = 0; i < 4; ++i)
        recipes.push_back({pops[static_cast<std::size_t>(i)], ClipKind::Effect, Pop, i});
    constexpr std::array<const char*, 3> drops{"drop_0", "drop_1", "drop_2"};
    for (int i = 0; i < 3; ++i)
        recipes.push_back({drops[static_cast<std::size_t>(i)], ClipKind::Effect, Drop, i});
    const Recipe rest[] = {
        {"strippedExplosion", ClipKind::Effect, Plain<StripedExplosion>, 0},
        {"destroyPackage", ClipKind::Effect, Plain<DestroyPackage>, 0},
        {"explosion", ClipKind::Effect, Plain<Explosion>, 0},
        {"colorBombExpl", ClipKind::Effect, Plain<ColorBombExplosion>, 0},
        {"block_destroy", ClipKind::Effect, Plain<BlockDestroy>, 0},
        {"iceCrack", ClipKind::Effect, Plain<IceCrack>, 0},
        {"noMatch", ClipKind::Effect, Plain<NoMatch>, 0, -5.0},
        {"appearStipedColorBomb", ClipKind::Effect, Plain<AppearSpecial>, 0},
        {"gameOver_0", ClipKind::Effect, GameOver, 0, -4.5},
        {"gameOver_1", ClipKind::Effect, GameOver, 1, -4.5},
        {"complete_0", ClipKind::Effect, Complete, 0},
        {"complete_1", ClipKind::Effect, Complete, 1},
        {"star_0", ClipKind::Effect, Star, 0},
        {"star_1", ClipKind::Effect, Star, 1},
        {"star_2", ClipKind::Effect, Star, 2},
        {"getStarIngr", ClipKind::Effect, Plain<GetStarIngredient>, 0},
        {"click", ClipKind::Effect, Plain<Click>, 0},
        {"swish_0", ClipKind::Effect, Swish, 0},
        {"swish_1", ClipKind::Effect, Swish, 1},
        {"cash", ClipKind::Effect, Plain<Cash>, 0},
        {"alert", ClipKind::Effect, Plain<Alert>, 0, -6.0},
        {"timeOut", ClipKind::Effect, Plain<TimeOut>, 0, -6.0},
        {"boostBomb", ClipKind::Effect, Plain<BoostBomb>, 0},
        {"boostColorReplace", ClipKind::Effect, Plain<BoostColorReplace>, 0},
        {"shovel", ClipKind::Effect, Plain<Shovel>, 0},
        {"music_map", ClipKind::Music, Plain<MapMusic>, 0},
        {"music_level", ClipKind::Music, Plain<LevelMusic>, 0},
    };
    recipes.insert(recipes.end(), std::begin(rest), std::end(rest));
    return recipes;
}

// Every effect gets the same finish: no DC, no inaudible tail, click-free edges, a set peak.
void FinishEffect(Buffer& clip, double peakDb) {
    RemoveDc(clip);
    TrimTail(clip, -52.0, 0.005);
    const double seconds = static_cast<double>(clip.size()) / kSampleRate;
    FadeEdges(clip, 0.001, std::clamp(0.15 * seconds, 0.005, 0.08));
    Normalize(clip, peakDb);
}

Buffer Finished(const Recipe& recipe) {
    Buffer clip = recipe.render(recipe.variant);
    if (recipe.kind == ClipKind::Effect) FinishEffect(clip, recipe.peakDb);
    return clip;
}

}  // namespace

std::vector<ClipInfo> Catalogue() {
    std::vector<ClipInfo> list;
    for (const Recipe& recipe : Recipes())
        list.push_back({recipe.name, recipe.kind});
    return list;
}

fern::Result<Buffer> RenderClip(std::string_view name) {
    for (const Recipe& recipe : Recipes())
        if (name == recipe.name) return Finished(recipe);
    return fern::Error{"no sound clip named '" + std::string(name) + "'"};
}

fern::Result<void> WriteAllClips(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return fern::Error{"cannot create " + directory.string() + ": " + error.message()};
    // Clips are independent, so they render in parallel; the files are written afterwards in
    // catalogue order.
    const std::vector<Recipe> recipes = Recipes();
    std::vector<std::function<Buffer()>> jobs;
    for (const Recipe& recipe : recipes)
        jobs.push_back([recipe] { return Finished(recipe); });
    const std::vector<Buffer> clips = RenderAll(jobs);
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        fern::Result<void> written =
            WriteWav(directory / (std::string(recipes[i].name) + ".wav"), clips[i], 1);
        if (!written) return written.error();
    }
    return fern::Ok();
}

}  // namespace fizz::synth
