#pragma once

// The compare-and-assign that every set-if-changed field setter of the task
// records shares: true when the field changed.
//
// Threads: whoever owns the field.

#include <cstdint>

namespace QzTessary {

template <class T>
bool AssignIfChanged(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// The 64-bit setters' form.
inline bool SetIfChanged64(uint64_t& field, uint64_t value) { return AssignIfChanged(field, value); }

}  // namespace QzTessary
