/*
 * Turns a site ID into its list entry, decoded index and raw graph bytes, returning the error of
 * whichever stage fails first. The location list is searched before the index and graph files are
 * opened, so an unknown ID never reaches their paths. The graph is parsed just to check it and to
 * take the two version texts from its header; its bytes are handed on undecoded.
 */
#include "main/export/site_data.h"

#include "common/analyzer/transfer_file.h"
#include "main/database/file_store.h"

namespace qvr::exports {

Result<SiteData> read_site(const database::LocationPaths& paths, std::string_view site_id) {
  if (!database::site_number_of(site_id)) {
    return make_error("\"" + std::string(site_id) +
                      "\" is not a site ID (four digits, as qvrtool list prints them)");
  }
  const auto list_bytes = database::read_whole_file(paths.list_file());
  if (!list_bytes.ok()) return make_error("no locations on file (" + list_bytes.error() + ")");
  const database::ListFileRead list = database::decode_location_list(*list_bytes);
  if (list.state == database::ListFileState::damaged) {
    return make_error(paths.list_file().string() + " is damaged: " + list.problem);
  }
  const auto place = list.list.find_site(site_id);
  // A list that is neither valid nor damaged gives the same error as an unknown ID.
  if (list.state != database::ListFileState::valid || !place) {
    return make_error("no location with site ID " + std::string(site_id));
  }
  SiteData site;
  site.entry = list.list.entries[*place];

  const auto index_path = paths.index_file(site_id);
  auto index_bytes = database::read_whole_file(index_path);
  if (!index_bytes.ok()) return make_error(index_bytes.error());
  auto index = database::decode_index_file(*index_bytes);
  if (!index.ok()) return make_error(index_path.string() + ": " + index.error());
  site.index = std::move(*index);

  const auto graph_path = paths.graph_file(site_id);
  auto graph = database::read_whole_file(graph_path);
  if (!graph.ok()) return make_error(graph.error());
  site.graph = std::move(*graph);
  // Parses site.graph, not graph, whose bytes were moved away in the step above.
  const auto transfer = analyzer::TransferFile::parse(ByteView(site.graph));
  if (!transfer.ok()) return make_error(graph_path.string() + ": " + transfer.error());
  site.first_version = transfer->header.first_version;
  site.second_version = transfer->header.second_version;
  return site;
}

}  // namespace qvr::exports
