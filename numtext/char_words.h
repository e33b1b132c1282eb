// Eight characters as one 64-bit word, the first character in the lowest
// byte, on a machine of either byte order: the scanner and the formatter
// work on eight digits at once in such words.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A byte's 1 in every lane of a word, and every lane's top bit: the tests
// of eight characters at once (is any below the blank, any not ASCII) add,
// subtract and mask with these.
inline constexpr uint64_t kEachByte = 0x0101010101010101, kTopBits = 0x8080808080808080;

constexpr uint64_t LittleEndianWord(uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
  return word;
}

inline uint64_t LoadEightChars(const void* from) {
  uint64_t word;
  std::memcpy(&word, from, 8);
  return LittleEndianWord(word);
}

inline void StoreEightChars(void* to, uint64_t word) {
  word = LittleEndianWord(word);
  std::memcpy(to, &word, 8);
}
