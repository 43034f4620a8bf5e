// SPDX-License-Identifier: Apache-2.0
// A raster page header's colour order and colour space as the numbers its
// sender wrote. The header's fields have libcups's enum types, which need
// not hold every number a stream brings; reading such a field as its enum
// is undefined, so every reader of a client's header asks these instead.
#pragma once

#include <cups/raster.h>

#include <cstring>

namespace qv::raster {

inline unsigned colour_order_of(const cups_page_header2_t& h) {
  static_assert(sizeof h.cupsColorOrder == sizeof(unsigned));
  unsigned v;
  std::memcpy(&v, &h.cupsColorOrder, sizeof v);
  return v;
}

inline unsigned colour_space_of(const cups_page_header2_t& h) {
  static_assert(sizeof h.cupsColorSpace == sizeof(unsigned));
  unsigned v;
  std::memcpy(&v, &h.cupsColorSpace, sizeof v);
  return v;
}

}  // namespace qv::raster
