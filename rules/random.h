// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>

namespace halvoro {

// Where the game's randomness comes from, so that tests can fix or script the draws.
class Random {
public:
    virtual ~Random() = default;
    // A whole number from lo to hi, both ends included, every value equally likely.
    virtual int uniform(int lo, int hi) = 0;
    // A fair choice between two values.
    virtual bool coin() = 0;
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::mt19937::result_type seed) : engine(seed) {}
    // A fresh seed from the system, so that levels differ from run to run.
    SeededRandom() : engine(std::random_device{}()) {}

    int uniform(int lo, int hi) override {
        return std::uniform_int_distribution<int>(lo, hi)(engine);
    }
    bool coin() override { return std::bernoulli_distribution(0.5)(engine); }

private:
    std::mt19937 engine;
};

} // namespace halvoro
