// Tables the exports write: RFC 4180 CSV (a header row, fields quoted where they hold a comma,
// a quote or a line end, CR LF after every row) or an aligned text table for a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvr::exports {

class Table {
 public:
  explicit Table(std::vector<std::string> header) : header_(std::move(header)) {}

  // A row of as many fields as the header has; missing fields are empty.
  void add_row(std::vector<std::string> fields);

  const std::vector<std::string>& header() const { return header_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }

  std::string csv() const;
  // Columns padded to their widest field, two blanks between them, trailing blanks dropped.
  std::string aligned() const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// One CSV field, quoted when it must be.
std::string csv_field(std::string_view text);

// The shortest text that reads back as the same number: a single as a single, a double as a
// double ("277.4", "0.0083333328", "-3"). No number (NaN, infinity) gives an empty field.
std::string number_text(float value);
std::string number_text(double value);

// Text fields of the location files lose their padding blanks.
std::string trimmed(std::string_view text);

}  // namespace qvr::exports
