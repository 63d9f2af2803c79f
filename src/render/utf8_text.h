// Character-level operations on UTF-8 texts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarmelix::render {

// The text when it has at most max_chars characters, else its first
// max_chars characters followed by "..." (never cut inside a character).
std::string truncate_chars(std::string_view text, size_t max_chars);

// Reads one character at `pos` and advances past it. A malformed byte is read
// as U+FFFD and skipped alone, so a scan always ends.
char32_t next_code_point(std::string_view text, size_t& pos);

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t cp);

// Code points of a valid UTF-8 text: the bytes that start one.
inline uint64_t utf8_code_points(std::string_view text) {
  uint64_t n = 0;
  size_t i = 0;
  // Eight bytes at a time: the bytes that are not continuations (10xxxxxx).
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    const uint64_t continuation = w & ~(w << 1) & 0x8080808080808080ull;
    n += 8 - static_cast<uint64_t>(std::popcount(continuation));
  }
  for (; i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return n;
}

}  // namespace tarmelix::render

// This unit's interface, used unqualified from the other folders.
namespace tarmelix {
using render::truncate_chars;
}  // namespace tarmelix
