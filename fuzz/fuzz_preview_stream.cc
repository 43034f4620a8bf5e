// Any bytes through the preview's interpreters, each family in turn, on
// both papers. The stream must never throw the model out of its sheets.
#include <cstdint>
#include <string_view>

#include "preview/interpret.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  using qv::preview::family;
  for (auto fam : {family::epson, family::ibm, family::hp}) {
    const auto l = qv::preview::interpret(stream, fam, qv::preview::letter_paper);
    (void)qv::preview::outside_warnings(l);
  }
  (void)qv::preview::interpret(stream, std::nullopt, qv::preview::a4_paper);
  return 0;
}
