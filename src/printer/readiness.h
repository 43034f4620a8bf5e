// SPDX-License-Identifier: Apache-2.0
// The readiness check of the printer port before printing to the device.
//
// check_printer reads the port, lets a ready printer through at once, and
// otherwise tells the user what is wrong and waits until the printer is
// ready or a key is pressed (the key is never taken). A status of 0xC0 is
// waited out silently; a key ends that wait too.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "platform/text_stream.h"

namespace qv {

inline constexpr int state_ready = 1;
inline constexpr int state_off_line = 2;
inline constexpr int state_switched_off = 3;
inline constexpr int state_wait = 4;
inline constexpr int state_no_printer = 5;

uint8_t read_printer_status(const services& svc);
// The readiness code of `status`: 1, 2, 3, 4 for the bytes of the table
// (0x90; 0x08, 0x18; 0xC8, 0x88; 0xC0), the byte itself for any other, so
// the bytes 1 to 5 give the codes of the same value.
int readiness_code(uint8_t status);
// The readiness code of a fresh reading.
int printer_state(const services& svc);
// Waits until a key is waiting or the printer is ready; 1 when a last
// reading then says ready, else 0.
int wait_key_or_ready(const services& svc);
// 1 when the run may go on, 0 when it must stop. Messages go to `console`.
int check_printer(const services& svc, out_stream* console);

}  // namespace qv
