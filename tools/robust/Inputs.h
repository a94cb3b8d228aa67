// The inputs of the robustness run: seed documents of every kind the shell road reads, and their
// mutations. An input is a function of the run's seed and its index alone, so that the parent
// process can write out exactly the input a child was working on when it crashed or hung.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace robust {

using Bytes = std::vector<unsigned char>;

enum class Kind { Emf, Wmf, PlaceableWmf, Csv, Tsv, Text, Tga, Stl, Ini };

// File extension of a kind (without the dot) and its name in the summary.
const wchar_t* ExtensionOf(Kind kind);
const char* NameOf(Kind kind);
bool IsPicture(Kind kind);

// A small, fast generator (splitmix64).
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    // 0 .. n - 1 (0 for n == 0).
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
    bool OneIn(size_t n) { return Below(n) == 0; }

private:
    uint64_t m_state;
};

struct Input {
    Kind kind;
    Bytes bytes;
    std::string how;  // the mutations applied, for the report of a saved input
};

// The seed documents of a kind (made once per process; pictures are recorded with the platform).
const std::vector<Bytes>& SeedsOf(Kind kind);
// The kind of input number `index` (half of all inputs are pictures).
Kind KindOf(uint64_t index);
// Input number `index` of the run with `seed`.
Input MakeInput(uint64_t seed, uint64_t index);

}  // namespace robust
