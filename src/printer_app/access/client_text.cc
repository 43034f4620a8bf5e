// SPDX-License-Identifier: Apache-2.0
#include "printer_app/access/client_text.h"

#include <cstdio>

namespace qv::printer_app {

namespace {

// Searches the names and text of an IPP message or a list of fields for control bytes, and words
// the refusal. Both searches stop at the first hit and return a label for it, or null when there
// is none. A name that itself holds such a byte is replaced by a fixed phrase, so the label can be
// printed.
bool holds_text(ipp_tag_t value_tag) {
  switch (static_cast<ipp_tag_t>(value_tag & ~IPP_TAG_CUPS_CONST)) {
    case IPP_TAG_TEXT:
    case IPP_TAG_NAME:
    case IPP_TAG_TEXTLANG:
    case IPP_TAG_NAMELANG:
    case IPP_TAG_KEYWORD:
    case IPP_TAG_URI:
    case IPP_TAG_URISCHEME:
    case IPP_TAG_CHARSET:
    case IPP_TAG_LANGUAGE:
    case IPP_TAG_MIMETYPE:
      return true;
    default:
      return false;
  }
}

// Whether an attribute's name or one of its values (its members', for a
// collection) holds a control byte; *in_name tells which.
bool attribute_holds_one(ipp_attribute_t* attr, bool* in_name, int depth = 0) {
  if (has_control_byte(ippGetName(attr))) {
    *in_name = true;
    return true;
  }
  const ipp_tag_t tag = ippGetValueTag(attr);
  for (int i = 0; i < ippGetCount(attr); ++i) {
    if (holds_text(tag)) {
      const char* language = nullptr;
      const char* value = ippGetString(attr, i, &language);
      if (has_control_byte(value) || has_control_byte(language)) return true;
    } else if (tag == IPP_TAG_BEGIN_COLLECTION) {
      // libcups reads collections nested a few levels deep at most.
      if (depth > 16) return true;
      ipp_t* members = ippGetCollection(attr, i);
      for (ipp_attribute_t* m = ippFirstAttribute(members); m; m = ippNextAttribute(members)) {
        // Dropped on purpose: a bad member name counts as a bad value of the outer attribute,
        // whose own name has already passed and can be reported.
        bool member_name = false;
        if (attribute_holds_one(m, &member_name, depth + 1)) return true;
      }
    }
  }
  return false;
}

}  // namespace

bool has_control_byte(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be -61 and pass for a
    // control byte.
    const auto c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127) return true;
  }
  return false;
}

// Moves the read position libcups keeps inside the message, so a caller's own walk over it is
// lost. A returned attribute name belongs to the message.
const char* attribute_with_control_byte(ipp_t* message) {
  // Before PAPPL reads the message, on the client's own thread.
  for (ipp_attribute_t* attr = ippFirstAttribute(message); attr; attr = ippNextAttribute(message)) {
    bool in_name = false;
    if (attribute_holds_one(attr, &in_name))
      return in_name ? "an attribute name" : ippGetName(attr);
  }
  return nullptr;
}

const char* field_with_control_byte(int count, const cups_option_t* fields) {
  for (int i = 0; i < count; ++i) {
    if (has_control_byte(fields[i].name)) return "a field name";
    if (has_control_byte(fields[i].value)) return fields[i].name;
  }
  return nullptr;
}

// Needs a non-null name, so call it only after a hit; a long name is cut to fit size.
void control_byte_refusal(const char* name, char* text, size_t size) {
  std::snprintf(text, size,
                "Bad %s value: a name or text may hold no control character (below space, or "
                "DEL).",
                name);
}

}  // namespace qv::printer_app
