/*
 * Lays out one text row for an event record as pieces, each tied to a fixed start column.
 * header_line_pieces passes its parts from left to right through place, which carries the end of
 * the line along and adds blank pieces for the gaps. overlaid_channel_piece yields just a channel
 * letter, at the same column the full row uses, so the letters of further records fit into a row
 * already built.
 */
#include "main/display/event_header_line.h"

#include "common/basic_text.h"
#include "common/day_number.h"
#include "common/time_text.h"

namespace qvr::display {
namespace {

constexpr int kFirstColumn = 4;
constexpr int kChannelLabelColumn = 26;
constexpr int kSetupColumn = 41;
constexpr int kDateColumn = 54;
constexpr int kTimeColumn = 67;

// Appends text at a column, filling the gap from the end of the line so far with blanks.
void place(std::vector<HeaderPiece>& pieces, int& end_column, int column, std::string text,
           bool channel_colour = false) {
  // A column the line has already reached gets no blanks, and the piece still starts at its own
  // column. For a waveform record on D, "Channel " ends at 34, so three blanks fill 34 to 36
  // before the letter at 37.
  if (column > end_column) {
    pieces.push_back(
        {end_column, std::string(static_cast<std::size_t>(column - end_column), ' '), false});
    end_column = column;
  }
  end_column += static_cast<int>(text.size());
  pieces.push_back({column, std::move(text), channel_colour});
}

std::string channel_character(int channel_code) {
  return std::string(1, static_cast<char>(channel_code & 0xFF));
}

}  // namespace

int header_channel_column(int channel_code) {
  switch (channel_code) {
    case 'A':
      return 34;
    case 'B':
      return 35;
    case 'C':
      return 36;
    case 'D':
      return 37;
    default:
      return 35;
  }
}

bool header_shows_channel(int type) {
  return type == database::kTypeSensor || type == database::kTypeWaveform || type > 15;
}

std::vector<HeaderPiece> header_line_pieces(const database::IndexRecord& record,
                                            bool overlaid_letter_shown) {
  std::vector<HeaderPiece> pieces;
  int end = kFirstColumn;
  place(pieces, end, kFirstColumn,
        "Event Number" + number_text(static_cast<long>(record.event_number)) + " ");
  if (header_shows_channel(record.type)) {
    place(pieces, end, kChannelLabelColumn,
          record.type == database::kTypeSensor ? "Channel S" : "Channel ");
    int column = header_channel_column(record.channel);
    // A letter not shown is still written as a blank, so its cell is covered and the line's end
    // moves on by one either way.
    std::string letter = overlaid_letter_shown ? channel_character(record.channel) : " ";
    place(pieces, end, column, letter, true);
    place(pieces, end, kSetupColumn, "Setup " + std::to_string(record.setup_number));
  }
  place(pieces, end, kDateColumn, date_text(record.date));
  place(pieces, end, kTimeColumn, time_text_seconds(record.time));
  return pieces;
}

HeaderPiece overlaid_channel_piece(const database::IndexRecord& record, bool letter_shown) {
  return {header_channel_column(record.channel),
          letter_shown ? channel_character(record.channel) : " ", true};
}

}  // namespace qvr::display
