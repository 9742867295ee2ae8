// Fixed-seed damage to JPEG 2000 files for the mutation tests: bit flips, bytes set
// to extremes, length fields overwritten, cuts, insertions and removals, most of them
// in the headers where the readers work.
#pragma once

#include <random>
#include <string>

namespace j2kfix {

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  std::string Damage(const std::string& original, size_t headerBytes) {
    std::string s = original;
    int edits = 1 + int(rng_() % 3);
    for (int i = 0; i < edits && !s.empty(); i++) {
      size_t span =
          (rng_() % 4 != 0 && headerBytes > 0) ? std::min(headerBytes, s.size()) : s.size();
      size_t at = rng_() % span;
      switch (rng_() % 7) {
        case 0:
          s[at] = char(s[at] ^ (1 << (rng_() % 8)));
          break;
        case 1:
          s[at] = char((rng_() % 2) ? 0xFF : 0x00);
          break;
        case 2:
          s[at] = char(rng_() & 0xFF);
          break;
        case 3: {  // a 16- or 32-bit field set to an extreme
          static const char* const values[] = {"\x00\x00\x00\x00", "\xFF\xFF\xFF\xFF",
                                               "\x00\x00\x00\x01", "\x7F\xFF\xFF\xFF",
                                               "\x00\x00\x00\x08"};
          size_t width = (rng_() % 2) ? 2 : 4;
          s.replace(at, std::min(width, s.size() - at), values[rng_() % 5],
                    std::min(width, s.size() - at));
          break;
        }
        case 4:
          s.resize(at);
          break;
        case 5:
          s.insert(at, std::string(1 + rng_() % 8, char(rng_() & 0xFF)));
          break;
        default:
          s.erase(at, 1 + rng_() % 8);
          break;
      }
    }
    return s;
  }

  unsigned Next() { return unsigned(rng_()); }

 private:
  std::mt19937 rng_;
};

}  // namespace j2kfix
