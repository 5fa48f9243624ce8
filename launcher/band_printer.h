// The link between the background printer and the part that turns a PCX picture into
// printer bytes (bands or raster lines, as the printer description says).
//
// The background printer decodes the picture's runs and hands them over one at a time; the
// band printer answers with bytes through PrinterOutput, which queues what the printer does
// not take at once.
#pragma once

#include <cstdint>

namespace qvr::launcher {

class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  // Sends a byte to the printer, or keeps it for a later poll when the printer is busy.
  virtual void send(std::uint8_t byte) = 0;
};

class BandPrinter {
 public:
  virtual ~BandPrinter() = default;
  // A new picture begins: reset the bands and send the printer's initialisation bytes.
  virtual void start_picture(PrinterOutput& out) = 0;
  // One decoded run of the picture: `count` copies of `byte` (count 1 to 63).
  virtual void add_run(std::uint8_t byte, int count, PrinterOutput& out) = 0;
  // The picture is complete: print a partly filled band, then the end-of-picture bytes.
  virtual void finish_picture(PrinterOutput& out) = 0;
};

// Stands in until printer descriptions and bands are built: it takes every picture and
// sends nothing, so the queue, the temporary files and the output path still work.
class SilentBandPrinter final : public BandPrinter {
 public:
  void start_picture(PrinterOutput&) override {}
  void add_run(std::uint8_t, int, PrinterOutput&) override {}
  void finish_picture(PrinterOutput&) override {}
};

}  // namespace qvr::launcher
