// From a printer byte stream to its layout model, and what the model tells
// the user about text that does not reach the paper.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/sheet_model.h"

namespace qv::preview {

// The family a stream is written for: HP when it opens with a PCL reset
// (ESC E, possibly after a universal exit and PJL lines); the Proprinter when
// its first ESC ":" is not followed by NUL (the Proprinter's 12 cpi, which
// the Epson set does not have in that form); Epson otherwise.
family detect_family(std::string_view stream);

// Interprets the stream as the family's printer with this paper loaded; with
// no family given it is detected.
layout interpret(std::string_view stream, std::optional<family> fam, const paper& loaded);

// One line per sheet on which characters fall outside the printable area:
// "sheet 3: 12 characters outside the printable area: 11 past the right
// edge, 1 past the bottom edge". Sheets count from 1, as the PDF's pages do.
std::vector<std::string> outside_warnings(const layout& l);

// The family's name as the command line spells it, and back.
const char* family_name(family fam);
std::optional<family> family_from_name(std::string_view name);

}  // namespace qv::preview
