// SPDX-License-Identifier: Apache-2.0
// Which driver a device gets from its IEEE 1284 device ID: the command sets
// of its CMD (or COMMAND SET) list are matched as whole tokens against each
// family's, so that a language whose name begins with another's (ESC/P-R's
// ESCPL2, PCL XL) takes no driver of ours.
#include <gtest/gtest.h>

#include <string>

#include "printer_app/system/drivers.h"

namespace {

TEST(Autoadd, DeviceIdsOfRealPrintersTakeTheirDriver) {
  struct row {
    const char* name;
    const char* device_id;
    const char* driver;  // nullptr: none of ours
  } rows[] = {
      {"Epson LX-300+II, 9-pin ESC/P",
       "MFG:EPSON;CMD:ESCP9,BDC;MDL:LX-300+II;CLS:PRINTER;DES:EPSON LX-300+II;", "quivan_epson"},
      {"Epson FX-890 with the long keys",
       "MANUFACTURER:EPSON;COMMAND SET:ESC/P;MODEL:FX-890;CLASS:PRINTER;", "quivan_epson"},
      {"Epson Stylus inkjet: ESC/P-R raster is not ESC/P",
       "MFG:EPSON;CMD:ESCPL2,BDC,D4,D4PX;MDL:Stylus Photo R220;CLS:PRINTER;"
       "DES:EPSON Stylus Photo R220;",
       nullptr},
      {"HP LaserJet 4050, PCL among others",
       "MFG:Hewlett-Packard;CMD:PJL,MLC,PCL,PCLXL,POSTSCRIPT;MDL:HP LaserJet 4050 Series ;"
       "CLS:PRINTER;DES:Hewlett-Packard LaserJet 4050 Series;",
       "quivan_hp"},
      {"HP LaserJet P2015, blanks after the commas",
       "MFG:Hewlett-Packard;MDL:HP LaserJet P2015 Series;CMD:PJL, MLC, PCL, PCLXL, POSTSCRIPT;",
       "quivan_hp"},
      {"HP printer of PCL XL only: PCLXL is not PCL",
       "MFG:HP;MDL:HP LaserJet Pro P1102w;CMD:PJL,PCLXL;CLS:PRINTER;", nullptr},
      {"HP LaserJet 1020, host-based",
       "MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:ACL;CLS:PRINTER;DES:HP LaserJet 1020;",
       nullptr},
      {"IBM Proprinter emulation", "MFG:IBM;CMD:PPR;MDL:2390 Plus;CLS:PRINTER;", "quivan_ibm"},
      {"Proprinter spelt out", "MFG:Lexmark;CMD:PROPRINTER,PPDS;MDL:2380 Plus;", "quivan_ibm"},
      {"PPDS is not PPR", "MFG:Lexmark;CMD:PPDS;MDL:4227;", nullptr},
      {"several: the LaserJet first", "MFG:OKI DATA CORP;CMD:PPR,ESCP,PCL;MDL:B4350;", "quivan_hp"},
      {"several: Epson before the Proprinter", "MFG:OKI DATA CORP;CMD:PPR,ESC/P;MDL:ML320;",
       "quivan_epson"},
      {"no command set", "MFG:Generic;MDL:Text Only;CLS:PRINTER;", nullptr},
      {"no device ID at all", "", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const char* driver = qv::printer_app::autoadd_callback("", "usb://x", r.device_id, nullptr);
    EXPECT_EQ(driver ? std::string(driver) : "(none)", r.driver ? r.driver : "(none)");
  }
}

}  // namespace
