// The event header line on text row 3: "Event Number n", the channel and setup of the types
// that have them, and the event's date and time, as pieces at their text columns.
#pragma once

#include <string>
#include <vector>

#include "main/database/index_file.h"

namespace qvr::display {

struct HeaderPiece {
  int column = 0;
  std::string text;
  bool channel_colour = false;  // drawn in the colour of the record's channel
  bool operator==(const HeaderPiece&) const = default;
};

// The column of a channel character: A 34, B 35, C 36, D 37, anything else 35.
int header_channel_column(int channel_code);

// True for the types whose header shows a channel and a setup (1, 2 and above 15).
bool header_shows_channel(int type);

// The whole header line of a record, blanks between the pieces included, from column 4.
// overlaid_letter_shown: for a waveform record with overlaid curves, whether its channel is
// among the shown channels (its letter is a blank otherwise).
std::vector<HeaderPiece> header_line_pieces(const database::IndexRecord& record,
                                            bool overlaid_letter_shown = true);

// The one piece a later channel record of an overlaid waveform event writes: its own letter,
// or a blank when its channel is not shown.
HeaderPiece overlaid_channel_piece(const database::IndexRecord& record, bool letter_shown);

}  // namespace qvr::display
