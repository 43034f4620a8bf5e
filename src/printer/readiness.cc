// SPDX-License-Identifier: Apache-2.0
#include "printer/readiness.h"

#include <cstdio>

#include "platform/services.h"

namespace qv {

namespace {

const char* const waiting_prompt = "  or press ANY key to terminate this program\n";

int wait_with_keyboard(const services& svc, out_stream* console) {
  out_flush(console);
  os_key_wait_mode(svc, true);
  const int result = wait_key_or_ready(svc);
  os_key_wait_mode(svc, false);
  return result;
}

}  // namespace

uint8_t read_printer_status(const services& svc) { return os_printer_status(svc); }

int readiness_code(uint8_t status) {
  switch (status) {
    case 0x90:
      return state_ready;
    case 0x08:
    case 0x18:
      return state_off_line;
    case 0xC8:
    case 0x88:
      return state_switched_off;
    case 0xC0:
      return state_wait;
    // A byte outside the table is its own code, so the bytes 1 to 5 act as
    // the codes of those values: the byte 1 reads as ready.
    default:
      return status;
  }
}

int printer_state(const services& svc) { return readiness_code(read_printer_status(svc)); }

int wait_key_or_ready(const services& svc) {
  while (!os_key_waiting(svc) && printer_state(svc) != state_ready) os_idle(svc);
  return printer_state(svc) == state_ready ? 1 : 0;
}

int check_printer(const services& svc, out_stream* console) {
  for (;;) {
    const int code = printer_state(svc);
    switch (code) {
      case state_ready:
        return 1;
      case state_off_line:
        out_text(console, "Please place the printer ON-LINE \n");
        out_text(console, waiting_prompt);
        return wait_with_keyboard(svc, console);
      case state_switched_off:
        out_text(console, "Please TURN ON the printer and place ON-LINE \n");
        out_text(console, waiting_prompt);
        return wait_with_keyboard(svc, console);
      case state_wait: {
        // Silent; a key ends it as it ends the other waits.
        os_key_wait_mode(svc, true);
        bool key = false;
        while (printer_state(svc) == state_wait) {
          if (os_key_waiting(svc)) {
            key = true;
            break;
          }
          os_idle(svc);
        }
        os_key_wait_mode(svc, false);
        if (key) return printer_state(svc) == state_ready ? 1 : 0;
        continue;  // the reading that left 0xC0 is discarded
      }
      case state_no_printer:
        out_text(console, "You have no printer connected to the system ??\n");
        return 0;
      default: {
        char text[64];
        int n = std::snprintf(text, sizeof text, "The printer is in an UNDETERMINED state (%d)\n",
                              code);
        out_text(console, text, static_cast<size_t>(n));
        out_text(console, "please correct the situation, or\n");
        out_text(console, "  press ANY key to terminate\n");
        return wait_with_keyboard(svc, console);
      }
    }
  }
}

}  // namespace qv
