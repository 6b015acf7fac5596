/*
 * Formats one access-log line as "METHOD path status time". Each text field is cut at its query,
 * limited in length, and has unprintable bytes replaced.
 */
#include "http/request_log.hpp"

#include <fmt/format.h>

namespace quorvel::devbackend {

namespace {
constexpr std::size_t kMaxPath = 200;

// Cuts the text at the first '?', so "/auth/v1/verify?token=secret" logs as "/auth/v1/verify".
// Each control byte, DEL or non-ASCII byte becomes '?', so a line cannot be split or carry escape
// sequences. Past max characters, "..." ends the text.
std::string printable(std::string_view text, std::size_t max) {
  std::string out;
  for (unsigned char c : text.substr(0, text.find('?'))) {
    if (out.size() >= max) {
      out += "...";
      break;
    }
    out += (c < 0x20 || c == 0x7F || c >= 0x80) ? '?' : static_cast<char>(c);
  }
  return out;
}
}  // namespace

std::string request_log_line(std::string_view method, std::string_view path, int status,
                             double milliseconds) {
  // The method is limited to 16 characters, and the time is shown with one decimal, as in the
  // test's "1.2ms".
  return fmt::format("{} {} {} {:.1f}ms", printable(method, 16), printable(path, kMaxPath), status,
                     milliseconds);
}

}  // namespace quorvel::devbackend
