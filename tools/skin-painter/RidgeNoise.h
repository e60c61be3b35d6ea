#pragma once

#include "Random.h"

#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

namespace skin {

// Smooth one-dimensional value noise: seeded lattice values joined by cosine
// interpolation, summed over a few octaves. Returns roughly -1 .. 1.
class RidgeNoise {
public:
    RidgeNoise(std::uint64_t seed, int octaves) : octaves_(octaves) {
        Random random(seed);
        lattice_.resize(512);
        for (double& value : lattice_) value = random.between(-1, 1);
    }

    // Rolling hills.
    double at(double x) const {
        return octaves(x, [](double value) { return value; });
    }

    // Mountain crests: each octave folded at zero, so ridges come to sharp peaks.
    double peaks(double x) const {
        return octaves(x, [](double value) {
            const double crest = 1 - std::abs(value);
            return 2 * crest * crest - 1;
        });
    }

private:
    template <typename Shape>
    double octaves(double x, Shape shape) const {
        double sum = 0, amplitude = 1, frequency = 1, total = 0;
        for (int octave = 0; octave < octaves_; ++octave) {
            sum += amplitude * shape(smooth(x * frequency + octave * 37.0));
            total += amplitude;
            amplitude *= 0.5;
            frequency *= 2.1;
        }
        return sum / total;
    }

    double smooth(double x) const {
        const double cell = std::floor(x);
        const double t = (1 - std::cos((x - cell) * std::numbers::pi)) / 2;
        const auto index = static_cast<std::size_t>(static_cast<long>(cell) & 511);
        return lattice_[index] * (1 - t) + lattice_[(index + 1) & 511] * t;
    }

    int octaves_;
    std::vector<double> lattice_;
};

}  // namespace skin
