// A location's event index file and event graph file, as the disturbance list and the report
// page read them: the input is a 16-bit little-endian length, that many bytes of index file,
// and the rest as the graph file (the layout of the location_files target).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "main/export/disturbance_table.h"
#include "main/export/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qvr;
  if (size < 2) return 0;
  const std::size_t index_bytes = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  exports::ExportLocation location;
  location.site_id = "0001";
  location.entry = database::LocationEntry::make("FUZZ", "01/01/96", "00:00:00", 1, "0001");
  location.index =
      display::IndexImageSource(std::vector<std::uint8_t>(data + 2, data + 2 + index_bytes));
  location.graph.assign(data + 2 + index_bytes, data + size);

  for (const exports::NominalOptions& nominal :
       {exports::NominalOptions{}, exports::NominalOptions{230.0, 400.0}}) {
    const exports::ReportContent content = exports::report_content(location, nominal);
    (void)exports::report_page(content);
    (void)exports::disturbance_table(content.disturbances.disturbances).csv();
  }
  return 0;
}
