// SPDX-License-Identifier: Apache-2.0
// What a reader of raster page streams gives for a stream held in memory,
// as a list of events: each page's header and each of its lines, in the
// order read, so that the program's reader (raster/raster_stream.h) and
// libcups's cupsRasterReadHeader2 / cupsRasterReadPixels can be compared
// event for event (the differential test, the fuzz target).
#pragma once

#include <cups/raster.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qvtest {

// "header " and the header's 1796 bytes; "line " and the line's bytes;
// "no line" where a line fails (nothing more is read); "no header" at the
// stream's end; "no stream" when it cannot be opened. Every page's lines
// (cupsHeight, times the colours for a planar page) are read, at most
// most_lines lines in all ("enough" then ends the list).
using raster_events = std::vector<std::string>;

// The program's reader, handed at most `chunk` bytes by each read, with
// its limit on a line's bytes; *most_asked, when given, becomes the most
// bytes a line that any header read asked for, a refused header's too.
raster_events our_raster_events(const std::string& stream, std::size_t chunk,
                                std::size_t most_lines, std::size_t most_line_bytes,
                                std::size_t* most_asked = nullptr);

// libcups's reading, one line at a time, stopped after most_events events.
// libcups allocates each page's line when it reads the header: call it
// only on streams whose headers (as ours reads them, as far as ours reads)
// ask for little, and no further than ours read.
raster_events libcups_raster_events(const std::string& stream, std::size_t most_lines,
                                    std::size_t most_events = std::size_t(-1));

// The header of a "header " event.
cups_page_header2_t header_of(const std::string& event);

// Where two lists first differ, said for a person ("event 3: line of 6
// bytes, against no line"), or empty when they are the same.
std::string first_difference(const raster_events& ours, const raster_events& theirs);

}  // namespace qvtest
