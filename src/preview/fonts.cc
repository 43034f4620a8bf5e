// SPDX-License-Identifier: Apache-2.0
#include "preview/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

namespace qv::preview {

namespace {

// Looks up four styles of one font family through fontconfig and measures the advance its
// characters share. The constructor initialises fontconfig, fills faces_ and then measures the
// regular face; a step that fails leaves its reason in error_ and ends the work there. The
// destructor gives the faces back, and the library caches are released separately, after that.
constexpr const char* family_wanted = "DejaVu Sans Mono";

// The installed face of the family in this weight and slant, or null.
cairo_font_face_t* find_face(bool bold, bool italic, std::string& error) {
  FcPattern* want = FcPatternCreate();
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_wanted));
  FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, want, &result);
  FcPatternDestroy(want);
  FcChar8* name = nullptr;
  // FcFontMatch settles for the nearest font when the family is absent, so the name it found has
  // to be compared. That name belongs to the pattern and must not be used once the pattern is
  // destroyed.
  if (!found || FcPatternGetString(found, FC_FAMILY, 0, &name) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(name), family_wanted) != 0) {
    if (found) FcPatternDestroy(found);
    error = std::string("the font ") + family_wanted +
            " is not installed (Debian package fonts-dejavu-core)";
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
  FcPatternDestroy(found);
  return face;
}

}  // namespace

monospace_faces::monospace_faces() {
  if (!FcInit()) {
    error_ = "fontconfig could not be initialised";
    return;
  }
  // Bit 0 is bold and bit 1 italic, the same index that face() computes, so faces_[3] is bold
  // italic. After a failure the remaining entries stay null.
  for (int i = 0; i < 4 && error_.empty(); ++i) faces_[i] = find_face(i & 1, i & 2, error_);
  if (!error_.empty()) return;
  // Measured unhinted at a large size: hinting would round the advance.
  constexpr double em = 1000;
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, em, em);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* font = cairo_scaled_font_create(faces_[0], &size, &identity, options);
  cairo_text_extents_t m, i;
  cairo_scaled_font_text_extents(font, "M", &m);
  cairo_scaled_font_text_extents(font, "i", &i);
  // A wide and a narrow letter must advance equally; an advance of 602 at size 1000 is stored as
  // 0.602.
  if (m.x_advance > 0 && m.x_advance == i.x_advance)
    advance_ = m.x_advance / em;
  else
    error_ = std::string("the font ") + family_wanted + " found is not monospaced";
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
}

monospace_faces::~monospace_faces() {
  for (cairo_font_face_t* f : faces_)
    if (f) cairo_font_face_destroy(f);
}

void release_font_caches() {
  // Cairo goes first, because its cached fonts can still hold fontconfig objects.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace qv::preview
