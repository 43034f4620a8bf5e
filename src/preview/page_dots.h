// SPDX-License-Identifier: Apache-2.0
// A sheet's bit images gathered onto as few images as their grids allow,
// so that a page of them is drawn and compressed as one picture rather
// than as a block for every stretch of rows between blank ones.
//
// Images whose dots have one size and stand on one grid (their corners a
// whole number of dots apart, across and down) go into one image that
// spans them all: a dot of it is black where a dot of any of them is, and
// every other dot is white. An image on a grid of its own, or one whose
// gathering would make an image of more than max_gathered_side dots across
// or down or take the sheet's gathered images past max_gathered_bytes in
// all, stays as it is. The dots on the sheet are the same either way.
#pragma once

#include <cstddef>
#include <vector>

#include "preview/sheet_model.h"

namespace qv::preview {

// The most bytes of dots a sheet's gathered images may take together: a
// Legal sheet at 600 dots an inch takes 5.4 MB.
inline constexpr std::size_t max_gathered_bytes = 64u << 20;

// The most dots a gathered image has across or down, the most pixels a side
// of a cairo image may have.
inline constexpr long max_gathered_side = 32767;

struct gathered_dots {
  std::vector<dot_image> gathered;          // images made of two or more
  std::vector<const dot_image*> unchanged;  // the others, as they are, in their order
};

// The images gathered; `images` must outlive the result's `unchanged`.
gathered_dots gather_dots(const std::vector<dot_image>& images);

}  // namespace qv::preview
