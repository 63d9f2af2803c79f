#include "check/flat_table.h"

#include <string>

#include "render/utf8_text.h"
#include "schema/fxhash.h"

#if PY_VERSION_HEX >= 0x030D0000 && PY_VERSION_HEX < 0x030E0000
// 3.13 keeps the bytes hash in its internal headers, still exported. Making
// a str to hash instead could fail for want of memory and miss the lookup.
extern "C" PyAPI_FUNC(Py_hash_t) _Py_HashBytes(const void*, Py_ssize_t);
#endif

namespace tarmelix::check {

namespace {

constexpr size_t MIN_SLOTS = 8;
// The sets are sized for their count when made, so a set of one or two
// literals keeps two or four slots.
constexpr size_t MIN_SET_SLOTS = 2;

uint64_t hash_buffer(const void* data, size_t size) {
#if PY_VERSION_HEX >= 0x030E0000
  return static_cast<uint64_t>(Py_HashBuffer(data, static_cast<Py_ssize_t>(size)));
#else
  return static_cast<uint64_t>(_Py_HashBytes(data, static_cast<Py_ssize_t>(size)));
#endif
}

template <class Unit>
uint64_t hash_code_units(std::string_view utf8) {
  std::basic_string<Unit> units;
  units.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    units.push_back(static_cast<Unit>(render::next_code_point(utf8, pos)));
  }
  return hash_buffer(units.data(), units.size() * sizeof(Unit));
}

}  // namespace

uint64_t text_hash(std::string_view utf8) {
  // The interpreter hashes a str's storage: one, two or four bytes a
  // character, the fewest that hold its largest one. An ASCII text is its
  // own one-byte storage. (A text that is not UTF-8 gets some number; no str
  // holds it, so no lookup can find it anyway.)
  char32_t largest = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const char32_t cp = render::next_code_point(utf8, pos);
    if (cp > largest) largest = cp;
  }
  if (largest == 0) return hash_buffer(utf8.data(), utf8.size());
  if (largest < 0x100) return hash_code_units<uint8_t>(utf8);
  if (largest < 0x10000) return hash_code_units<char16_t>(utf8);
  return hash_code_units<char32_t>(utf8);
}

void TextTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? MIN_SLOTS : old.size() * 2, Slot{});
  size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.used) continue;
    size_t i = schema::fx_hash_u64(s.hash) & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void TextTable::put(std::string_view text, uint64_t hash, uint64_t value) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  Slot& s = slots_[probe(text, hash)];
  if (!s.used) {
    s.used = true;
    s.hash = hash;
    s.offset = static_cast<uint32_t>(bytes_.size());
    s.length = static_cast<uint32_t>(text.size());
    bytes_.append(text);
    ++count_;
  }
  s.value = value;
}

void WordTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? MIN_SLOTS : old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (s.used) slots_[probe(s.key)] = s;
  }
}

void WordTable::put(uint64_t key, uint64_t value) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  Slot& s = slots_[probe(key)];
  if (!s.used) {
    s.used = true;
    s.key = key;
    ++count_;
  }
  s.value = value;
}

void BareTextTable::put(std::string_view text, uint64_t value) {
  if (hashed_) {
    many_.put(text, schema::fx_hash_bytes(text), value);
    return;
  }
  for (Few& f : few_) {
    if (f.text == text) {
      f.value = value;
      return;
    }
  }
  if (few_.size() < FEW) {
    few_.push_back({std::string(text), value});
    return;
  }
  for (const Few& f : few_) many_.put(f.text, schema::fx_hash_bytes(f.text), f.value);
  many_.put(text, schema::fx_hash_bytes(text), value);
  few_.clear();
  hashed_ = true;
}

namespace {

// The least power of two of at least MIN_SLOTS that holds `count` at most
// half full.
size_t slots_for(size_t count) {
  size_t slots = MIN_SET_SLOTS;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

}  // namespace

void WordSet::grow(size_t slots) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(slots, FREE);
  const size_t mask = slots - 1;
  for (uint64_t key : old) {
    if (key == FREE) continue;
    size_t i = schema::fx_hash_u64(key) & mask;
    while (slots_[i] != FREE) i = (i + 1) & mask;
    slots_[i] = key;
  }
}

void WordSet::reserve(size_t count) {
  if (slots_for(count) > slots_.size()) grow(slots_for(count));
}

void WordSet::insert(uint64_t key) {
  if (key == FREE) {
    count_ += !holds_free_;
    holds_free_ = true;
    return;
  }
  if (contains(key)) return;
  if (2 * (count_ + 1) > slots_.size()) grow(slots_for(count_ + 1));
  const size_t mask = slots_.size() - 1;
  size_t i = schema::fx_hash_u64(key) & mask;
  while (slots_[i] != FREE) i = (i + 1) & mask;
  slots_[i] = key;
  ++count_;
}

void TextSet::grow(size_t slots) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(slots, 0);
  const size_t mask = slots - 1;
  for (uint64_t s : old) {
    if (s == 0) continue;
    const std::string_view text(bytes_.data() + (s >> 32), (s & 0xffffffffu) - 1);
    size_t i = schema::fx_hash_bytes(text) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void TextSet::reserve(size_t count) {
  if (slots_for(count) > slots_.size()) grow(slots_for(count));
}

bool TextSet::insert(std::string_view text) {
  if (contains(text)) return true;
  if (text.size() >= UINT32_MAX || bytes_.size() + text.size() > UINT32_MAX) return false;
  if (2 * (count_ + 1) > slots_.size()) grow(slots_for(count_ + 1));
  const size_t mask = slots_.size() - 1;
  size_t i = schema::fx_hash_bytes(text) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (static_cast<uint64_t>(bytes_.size()) << 32) | (text.size() + 1);
  bytes_.append(text);
  ++count_;
  return true;
}

std::vector<std::string_view> TextSet::texts() const {
  std::vector<std::string_view> found;
  found.reserve(count_);
  for (uint64_t s : slots_) {
    if (s != 0) found.emplace_back(bytes_.data() + (s >> 32), (s & 0xffffffffu) - 1);
  }
  return found;
}

}  // namespace tarmelix::check
