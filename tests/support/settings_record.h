// SPDX-License-Identifier: Apache-2.0
// The settings record a front end reads, compared with the one a test
// expects field by field.
#pragma once

#include <gtest/gtest.h>

#include "printer/family.h"
#include "run/settings.h"

namespace qvtest {

// The settings a print system's job gives the run: its family, lines a
// page, margin and input text, a fresh first sheet, and none of the
// command line's own (no spool folder, no queue program, no QV_SIMD) nor
// the job layer's following on of copies.
qv::run_settings print_job_settings(const qv::printer_family* family, int lines, int margin,
                                    qv::input_encoding input);

// Success when `got` and `want` agree in every field (texts by their
// characters, nullptr only with nullptr); otherwise a failure that names
// each field that differs, with both values.
::testing::AssertionResult same_settings(const qv::run_settings& got, const qv::run_settings& want);

}  // namespace qvtest
