// The SIMD parser's tape as the JSON readers read it: the one table of its
// type bytes (what value each holds, how many words it takes, whether it is
// a scalar) and the view of one value on it, which the JSON walk
// (json/tape_walk.h) and the tape builder (json/tape_build.h) step with.
// The view is data only: the walk stands on it, never it on the walk.
#pragma once

#include <simdjson.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>

#include "json/json_kinds.h"
#include "json/json_plan.h"
#include "json/json_value.h"
#include "py/ref.h"

namespace tarmelix::json {

// Thrown by the tape view at a word whose type it does not know (a parser
// newer than this reader may write new ones), before it reads anything else
// of the word: the document is then left to the event parser road.
struct UnknownTapeType {};
[[noreturn]] inline void unknown_tape_type() { throw UnknownTapeType{}; }

// The type byte of a tape word (its top byte), as the parser writes it.
enum TapeType : uint8_t {
  TAPE_ROOT = 'r',
  TAPE_NULL = 'n',
  TAPE_TRUE = 't',
  TAPE_FALSE = 'f',
  TAPE_INT64 = 'l',
  TAPE_UINT64 = 'u',
  TAPE_DOUBLE = 'd',
  TAPE_STRING = '"',
  TAPE_ARRAY = '[',
  TAPE_ARRAY_END = ']',
  TAPE_OBJECT = '{',
  TAPE_OBJECT_END = '}',
};

// What the readers know of a type byte. NOT_A_KIND for a word that holds no
// value (the root and closing words) and for a byte they do not know.
inline constexpr uint8_t NOT_A_KIND = 0xff;
// A container's step: its word holds the index past its end.
inline constexpr uint8_t JUMP = 0;
// The step of a word that is no value.
inline constexpr uint8_t NOT_A_STEP = 0xff;
struct TapeTypeFacts {
  uint8_t kind = NOT_A_KIND;  // its JsonValueKind
  uint8_t step = NOT_A_STEP;  // words to the next value: `words`, or JUMP
  uint8_t bit = 0;            // a scalar's kind bit; 0 for every other type
  uint8_t words = 0;          // its own words; 0: a type the readers do not know
};

// The one table of the type bytes, by byte. A number's second word is its
// payload; a run of scalars stops at a type whose bit is 0.
struct TapeTypes {
  TapeTypeFacts of[256];
  constexpr TapeTypes() : of() {
    using K = JsonValueKind;
    of[TAPE_NULL] = scalar(K::Null, 1);
    of[TAPE_TRUE] = of[TAPE_FALSE] = scalar(K::Bool, 1);
    of[TAPE_INT64] = scalar(K::Int, 2);
    of[TAPE_UINT64] = scalar(K::BigInt, 2);
    of[TAPE_DOUBLE] = scalar(K::Float, 2);
    of[TAPE_STRING] = scalar(K::Str, 1);
    of[TAPE_ARRAY] = container(K::Array);
    of[TAPE_OBJECT] = container(K::Object);
    of[TAPE_ARRAY_END] = of[TAPE_OBJECT_END] = of[TAPE_ROOT] = {NOT_A_KIND, NOT_A_STEP, 0, 1};
  }
  static constexpr TapeTypeFacts scalar(JsonValueKind kind, uint8_t words) {
    return {static_cast<uint8_t>(kind), words, kind_bit(kind), words};
  }
  static constexpr TapeTypeFacts container(JsonValueKind kind) {
    return {static_cast<uint8_t>(kind), JUMP, 0, 1};
  }
};
inline constexpr TapeTypes TAPE_TYPES{};

// The kind bits of the scalars `words` wide: a mask within one of them
// steps at a stride it knows.
constexpr uint8_t scalar_bits_of_width(uint8_t words) {
  uint8_t bits = 0;
  for (const TapeTypeFacts& type : TAPE_TYPES.of) bits |= type.words == words ? type.bit : 0;
  return bits;
}
inline constexpr uint8_t ONE_WORD_BITS = scalar_bits_of_width(1);
inline constexpr uint8_t TWO_WORD_BITS = scalar_bits_of_width(2);

// Whether every value's step is 1, 2 or JUMP and every scalar's 1 or 2
// words, as the readers' branches on the step take them.
constexpr bool steps_are_one_two_or_jump() {
  for (const TapeTypeFacts& type : TAPE_TYPES.of) {
    if (type.step != 1 && type.step != 2 && type.step != JUMP && type.step != NOT_A_STEP) {
      return false;
    }
    if (type.bit && type.words != 1 && type.words != 2) return false;
  }
  return true;
}

// The parser's own names of the bytes, so a parser that renamed one fails
// the build.
namespace tape_check {
using simdjson::internal::tape_type;
constexpr bool same(TapeType ours, tape_type theirs) {
  return ours == static_cast<uint8_t>(theirs);
}
static_assert(same(TAPE_ROOT, tape_type::ROOT) && same(TAPE_NULL, tape_type::NULL_VALUE) &&
              same(TAPE_TRUE, tape_type::TRUE_VALUE) && same(TAPE_FALSE, tape_type::FALSE_VALUE) &&
              same(TAPE_INT64, tape_type::INT64) && same(TAPE_UINT64, tape_type::UINT64) &&
              same(TAPE_DOUBLE, tape_type::DOUBLE) && same(TAPE_STRING, tape_type::STRING) &&
              same(TAPE_ARRAY, tape_type::START_ARRAY) &&
              same(TAPE_ARRAY_END, tape_type::END_ARRAY) &&
              same(TAPE_OBJECT, tape_type::START_OBJECT) &&
              same(TAPE_OBJECT_END, tape_type::END_OBJECT));
}  // namespace tape_check

// The type byte of a tape word, as the index into TAPE_TYPES: an 8-bit
// type would be widened again at every lookup.
inline uint64_t tape_type_of(uint64_t word) { return word >> 56; }

// One value of the parser's tape: a word whose top byte names its type, two
// words for numbers, and a container's word holding the tape index just past
// its end and (saturated) its count. The view reads no word as a type it is
// not: its kind, a key's text and a step past it check the type first and
// throw UnknownTapeType at one they do not know.
struct SimdTape {
  const uint64_t* words;
  const uint8_t* strings;

  // The index of the root's closing word, the tape's last.
  size_t last() const { return words[0] & simdjson::internal::JSON_VALUE_MASK; }
  // Whether some value on the tape may be the float -0.0: one is, or past a
  // type the scan does not know, it cannot tell.
  bool may_hold_negative_zero() const {
    const size_t end = last();
    for (size_t at = 1; at < end;) {
      const uint64_t type = tape_type_of(words[at]);
      if (type == TAPE_DOUBLE && words[at + 1] == 0x8000000000000000ULL) return true;
      const uint8_t width = TAPE_TYPES.of[type].words;
      if (width == 0) return true;
      at += width;
    }
    return false;
  }
};

// The value at the tape's index `at` as the walk converts it, made by the
// tape's builder (json/tape_build.h) where the stack has room for it.
py::Ref convert_from_tape(const SimdTape& tape, size_t at);

// Two words, so a record's field states stay small on the native stack.
class SimdTapeView {
 public:
  SimdTapeView() = default;
  SimdTapeView(const SimdTape* tape, size_t at) : tape_(tape), at_(at) {}

  // Offers the abilities past the walk's view contract (json_walk_impl.h):
  // texts compared and runs stepped over in place.
  static constexpr bool reads_in_place = true;

  explicit operator bool() const { return tape_ != nullptr; }
  // The code-generation attributes of the view each say what their removal
  // cost in the callgrind instructions of is_valid_json (parse included) on
  // the benchmark shapes; those whose removal cost nothing are gone.
  // Kept: records of constrained fields +1.2% without it.
  [[gnu::always_inline]] JsonValueKind kind() const {
    const uint8_t kind = TAPE_TYPES.of[type()].kind;
    if (kind == NOT_A_KIND) [[unlikely]] unknown_tape_type();
    return static_cast<JsonValueKind>(kind);
  }
  std::string_view str() const {
    const uint8_t* at = text_bytes(string_word());
    uint32_t length;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
  }
  // Whether the key's text is the pattern's name. The string buffer keeps
  // far more than the pattern's width of slack past its last string, so the
  // loads stay inside it; the bytes past the text are masked off. A name of
  // up to 12 bytes is compared as two words.
  bool text_is(const JsonKeyPattern& pattern) const {
    const uint8_t* at = text_bytes(string_word());
    if (pattern.width <= 16) return matches_words(at, pattern);
#if defined(__SSE2__)
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    return matches(lo, hi, pattern);
#else
    return std::memcmp(at, pattern.bytes, pattern.width) == 0;
#endif
  }
  // The position in the set of a string's text, or -1 where it is none of
  // them.
  int text_index(const JsonTextSet& set) const {
    const uint8_t* at = text_bytes(string_word());
    if (!set.wide) {
      for (size_t i = 0; i < set.count; ++i) {
        if (matches_words(at, set.texts[i])) return static_cast<int>(i);
      }
      return -1;
    }
#if defined(__SSE2__)
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    for (size_t i = 0; i < set.count; ++i) {
      if (matches(lo, hi, set.texts[i])) return static_cast<int>(i);
    }
#else
    for (size_t i = 0; i < set.count; ++i) {
      if (std::memcmp(at, set.texts[i].bytes, set.texts[i].width) == 0) return static_cast<int>(i);
    }
#endif
    return -1;
  }
  // Whether a string's text is one of the set's: its bytes loaded once.
  bool text_in(const JsonTextSet& set) const {
    return text_in_at(text_bytes(string_word()), set);
  }
  // Steps over strings whose text is one of the set's, at most `count` of
  // them, and tells how many; stops at the first other value, which the
  // caller reads. The set's way of comparing is chosen once for the run.
  // Kept: lists of two literal texts +7.3% without it.
  [[gnu::always_inline]] size_t skip_text_run(const JsonTextSet& set, size_t count) {
    const uint64_t* w = tape_->words + at_;
    size_t k = 0;
    if (set.by_first_word) {
      // A string's word is its type byte over its text's offset, so its text
      // lies at the buffer less that byte's weight, plus the word: no mask.
      const uintptr_t strings =
          reinterpret_cast<uintptr_t>(tape_->strings) - (uint64_t{TAPE_STRING} << 56);
      for (; k < count && tape_type_of(w[k]) == TAPE_STRING &&
             text_by_first_word(reinterpret_cast<const uint8_t*>(strings + w[k]),
                                set.by_word.get(), set.multiplier);
           ++k) {
      }
    } else {
      for (; k < count && tape_type_of(w[k]) == TAPE_STRING && text_in_at(text_bytes(w[k]), set);
           ++k) {
      }
    }
    at_ += k;
    return k;
  }
  // The type byte of the word, for a reader that dispatches on it itself.
  uint8_t type() const { return static_cast<uint8_t>(tape_type_of(word())); }
  int64_t integer() const { return payload<int64_t>(); }
  uint64_t unsigned_integer() const { return payload<uint64_t>(); }
  bool boolean() const { return type() == TAPE_TRUE; }
  double number() const { return payload<double>(); }
  // Kept: lists of two ints, the tagged union +0.5% without it.
  [[gnu::always_inline]] size_t size() const {
    const size_t count = (word() >> 32) & simdjson::internal::JSON_COUNT_MASK;
    if (count < simdjson::internal::JSON_COUNT_MASK) [[likely]] return count;
    return counted_size();
  }
  SimdTapeView first() const { return {tape_, at_ + 1}; }
  // A container's: the tape index just past its closing word.
  size_t end() const { return static_cast<uint32_t>(word()); }
  // The word after a string's (a key's, or an item's), which the caller
  // has read as one.
  SimdTapeView after_string() const { return {tape_, at_ + 1}; }
  bool is_string() const { return type() == TAPE_STRING; }
  // Branches the processor predicts run ahead of the loads (a record's
  // fields and most arrays repeat one pattern of kinds); a select would
  // wait for each word in turn.
  // Each step the table holds is a case of its own.
  SimdTapeView next() const {
    static_assert(steps_are_one_two_or_jump());
    const uint64_t w = word();
    switch (TAPE_TYPES.of[tape_type_of(w)].step) {
      case 1:
        return {tape_, at_ + 1};
      case 2:
        return {tape_, at_ + 2};
      case JUMP:
        return {tape_, static_cast<uint32_t>(w)};  // the container's end()
      default:
        unknown_tape_type();
    }
  }
  // Steps over scalar values of the kinds `mask` admits, at most `count` of
  // them, and tells how many; stops at the first value of another kind (a
  // container, a type the reader does not know), which the caller reads.
  // Where every admitted kind has one width, four values at a time (their
  // types read independently, so a run goes at the pace of the loads), then
  // one at a time at that width. Mixed widths (list[int | str]) step one
  // value at a time by the table. Kept: maps of short lists +5.4% without it.
  [[gnu::always_inline]] size_t skip_scalar_run(uint8_t mask, size_t count) {
    const uint8_t admitted = mask & JSON_ANY_KIND;
    if ((admitted & ONE_WORD_BITS) == admitted) return skip_run<1>(mask, count);
    if ((admitted & TWO_WORD_BITS) == admitted) return skip_run<2>(mask, count);
    // One at a time by a branch on the width, which the processor predicts
    // and runs ahead on; adding the width would wait for each word in turn.
    const uint64_t* w = tape_->words + at_;
    size_t k = 0;
    static_assert(steps_are_one_two_or_jump());
    for (; k < count; ++k) {
      // Each field read where it is asked: a copy of the entry would be
      // shifted apart in the loop.
      const TapeTypeFacts& type = TAPE_TYPES.of[tape_type_of(*w)];
      if ((type.bit & mask) == 0) break;
      if (type.words == 1) {
        // Keeps the two arms apart, so they are not merged into a select;
        // without it maps of short lists +0.9 to 2.4%, flat records +0.8%.
        asm("" ::: "memory");
        w += 1;
      } else {
        w += 2;
      }
    }
    at_ = static_cast<size_t>(w - tape_->words);
    return k;
  }
  // The same over integers of the int64 range that `admits` (a test of the
  // value, running no Python code) takes.
  template <class Admits>
  size_t skip_int_run(const Admits& admits, size_t count) {
    constexpr size_t W = TAPE_TYPES.of[TAPE_INT64].words;  // the type's word, then the payload
    const uint64_t* w = tape_->words + at_;
    size_t k = 0;
    for (; k + 4 <= count; k += 4, w += 4 * W) {
      const bool all = tape_type_of(w[0]) == TAPE_INT64 && tape_type_of(w[W]) == TAPE_INT64 &&
                       tape_type_of(w[2 * W]) == TAPE_INT64 &&
                       tape_type_of(w[3 * W]) == TAPE_INT64 &&
                       admits(static_cast<int64_t>(w[1])) &&
                       admits(static_cast<int64_t>(w[W + 1])) &&
                       admits(static_cast<int64_t>(w[2 * W + 1])) &&
                       admits(static_cast<int64_t>(w[3 * W + 1]));
      if (!all) break;
    }
    at_ += W * k;
    return k;
  }
    // The tape word's address: never that of a Python object.
  uint64_t identity() const { return reinterpret_cast<uintptr_t>(tape_->words + at_); }
  // The tape index of the word, as build_from_tape takes it.
  size_t position() const { return at_; }
  py::Ref to_python() const { return convert_from_tape(*tape_, at_); }
  // Only integers above the int64 range, up to 2**64 - 1, reach the tape.
  py::Ref big_to_python() const {
    return py::Ref::steal(PyLong_FromUnsignedLongLong(unsigned_integer()));
  }

 private:
  // Over values all `Stride` words wide, four at a time, then one at a
  // time: a type of another width has no bit in `mask` here, or another bit.
  // Kept: lists of two floats +3.9% without it.
  template <size_t Stride>
  [[gnu::always_inline]] size_t skip_run(uint8_t mask, size_t count) {
    const TapeTypeFacts* steps = TAPE_TYPES.of;
    const uint64_t* w = tape_->words + at_;
    size_t k = 0;
    for (; k + 4 <= count; k += 4, w += 4 * Stride) {
      const bool all = (steps[tape_type_of(w[0])].bit & mask) != 0 &&
                       (steps[tape_type_of(w[Stride])].bit & mask) != 0 &&
                       (steps[tape_type_of(w[2 * Stride])].bit & mask) != 0 &&
                       (steps[tape_type_of(w[3 * Stride])].bit & mask) != 0;
      if (!all) break;
    }
    for (; k < count && (steps[tape_type_of(w[0])].bit & mask) != 0; ++k) w += Stride;
    at_ = static_cast<size_t>(w - tape_->words);
    return k;
  }

  // The text of a string's word in the string buffer: its 4-byte length,
  // then its bytes.
  const uint8_t* text_bytes(uint64_t string_word) const {
    return tape_->strings + (string_word & simdjson::internal::JSON_VALUE_MASK);
  }
  // The text at `at` against the one text of the set its first word picks.
  static bool text_by_first_word(const uint8_t* at, const JsonTextSet::FirstWord* places,
                                 uint64_t multiplier) {
    uint64_t w[2];
    std::memcpy(w, at, sizeof w);
    const JsonTextSet::FirstWord& text = places[(w[0] * multiplier) >> JsonTextSet::SHIFT];
    return (w[0] == text.word0) & ((w[1] & text.mask1) == text.word1);
  }
  // The text at `at` against every text of the set, as the set says.
  // Kept: maps of lists of literal texts +0.7% without it.
  [[gnu::always_inline]] static bool text_in_at(const uint8_t* at, const JsonTextSet& set) {
    if (set.short_texts) {
      uint64_t head;
      std::memcpy(&head, at, sizeof head);
      bool found = false;
      for (size_t i = 0; i < set.count; ++i) {
        found |= (head & set.texts[i].masks[0]) == set.texts[i].word(0);
      }
      return found;
    }
    if (set.by_first_word) return text_by_first_word(at, set.by_word.get(), set.multiplier);
    if (!set.wide) {
      bool found = false;
      for (size_t i = 0; i < set.count; ++i) found |= matches_words(at, set.texts[i]);
      return found;
    }
#if defined(__SSE2__)
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    for (size_t i = 0; i < set.count; ++i) {
      if (matches(lo, hi, set.texts[i])) return true;
    }
    return false;
#else
    for (size_t i = 0; i < set.count; ++i) {
      if (std::memcmp(at, set.texts[i].bytes, set.texts[i].width) == 0) return true;
    }
    return false;
#endif
  }

  // A pattern of at most 16 bytes against the text at `at`, by two words.
  static bool matches_words(const uint8_t* at, const JsonKeyPattern& pattern) {
    uint64_t w[2];
    std::memcpy(w, at, sizeof w);
    return ((w[0] & pattern.masks[0]) == pattern.word(0)) &
           ((w[1] & pattern.masks[1]) == pattern.word(1));
  }

  // A saturated count: the children counted. Kept out of size(): maps of
  // short lists +1.9% with it inlined there.
  [[gnu::noinline]] size_t counted_size() const {
    const size_t end = static_cast<uint32_t>(word()) - 1;
    const bool pairs = kind() == JsonValueKind::Object;
    size_t count = 0;
    for (SimdTapeView child = first(); child.at_ < end; child = child.next()) {
      if (pairs) child = child.next();
      ++count;
    }
    return count;
  }

#if defined(__SSE2__)
  // All-ones for the first `width` of 32 bytes, from this table's middle.
  static const uint8_t* width_mask(uint8_t width) {
    alignas(16) static constexpr uint8_t ONES[2 * JsonKeyPattern::BYTES] = {
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    return ONES + JsonKeyPattern::BYTES - width;
  }
  static bool matches(__m128i lo, __m128i hi, const JsonKeyPattern& pattern) {
    const uint8_t* mask = width_mask(pattern.width);
    lo = _mm_and_si128(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
    hi = _mm_and_si128(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 16)));
    const __m128i eq = _mm_and_si128(
        _mm_cmpeq_epi8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.bytes))),
        _mm_cmpeq_epi8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.bytes + 16))));
    return _mm_movemask_epi8(eq) == 0xffff;
  }
#endif

  uint64_t word() const { return tape_->words[at_]; }
  // A key's word is read with no kind asked.
  uint64_t string_word() const {
    const uint64_t w = word();
    if (tape_type_of(w) != TAPE_STRING) [[unlikely]] unknown_tape_type();
    return w;
  }
  template <class T>
  T payload() const {
    T value;
    std::memcpy(&value, tape_->words + at_ + 1, sizeof value);
    return value;
  }

  const SimdTape* tape_ = nullptr;
  size_t at_ = 0;
};
static_assert(sizeof(SimdTapeView) == 16);

}  // namespace tarmelix::json
