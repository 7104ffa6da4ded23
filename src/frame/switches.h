// SPDX-License-Identifier: MIT
//
// The host's switch array, read by the names of one report.
//
// Most table calls take an array of one-byte switches from the host: a byte
// other than 0 switches a column or section on. The indices are named in
// the public header, one enum per report (KavmirDetailSwitch,
// KavmirLinkSwitch, ...). A report reads its bytes through a
// Switches<ThatEnum>, so it can only ask for its own indices: an index of
// another report does not compile.
//
// The host owns the array and keeps it valid for the call; the reports only
// read it, except that the summary calls clear their speed-section switch
// (ClearSwitch).

#ifndef KAVMIR_FRAME_SWITCHES_H_
#define KAVMIR_FRAME_SWITCHES_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kavmir/kavmir.h"

namespace kavmir {

template <typename Index>
class Switches {
  static_assert(std::is_enum_v<Index>, "a switch enum of the public header");

 public:
  // REQUIRES: `bytes` holds every index the report reads.
  explicit Switches(const std::uint8_t* bytes) : bytes_(bytes) {}

  // True when the byte at `index` is not 0.
  bool On(Index index) const {
    return bytes_[static_cast<std::size_t>(index)] != 0;
  }

 private:
  const std::uint8_t* bytes_;
};

// Sets the byte at `index` of the host's array to 0.
template <typename Index>
void ClearSwitch(std::uint8_t* bytes, Index index) {
  static_assert(std::is_enum_v<Index>, "a switch enum of the public header");
  bytes[static_cast<std::size_t>(index)] = 0;
}

}  // namespace kavmir

#endif  // KAVMIR_FRAME_SWITCHES_H_
