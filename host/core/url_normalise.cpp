/*
 * Turns URL text into one canonical spelling or refuses it. normalise_url trims the input, reads
 * and lowercases the scheme, and cuts off the fragment and then the query. It then takes one of
 * five routes: file URLs, other special schemes, non-special URLs with a "//" authority,
 * non-special paths starting with "/", and opaque paths. Authorities go through parse_authority
 * and then parse_host, which hands bracketed or numeric hosts to the IPv6 or IPv4 readers. Paths
 * go through normalise_path, which resolves dot segments. Each component is percent-encoded with
 * its own EncodeSet, and any failing step empties the whole result.
 */
#include "core/url_normalise.h"

#include "core/percent_decode.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvel {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Callers check is_hex or is_digit first; any other character falls to the last line.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
// ASCII-only lowering: bytes 0x80 and up pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Percent-encode sets, from the smallest to the largest.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool needs_encoding(unsigned char c, EncodeSet set) {
  // Controls below 0x20 and every byte above 0x7E, including each byte of multi-byte UTF-8, are
  // escaped in every set. Each case then adds its own characters.
  if (c < 0x20 || c > 0x7E) return true;
  auto in = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return in(" \"<>`");
    case EncodeSet::Query: return in(" \"#<>");
    case EncodeSet::SpecialQuery: return in(" \"#<>'");
    case EncodeSet::Path: return in(" \"#<>?`{}");
    case EncodeSet::Userinfo: return in(" \"#<>?`{}/:;=@[\\]^|");
  }
  return false;
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_encoding(c, set)) {
      out += '%';
      // Each byte gets two uppercase hex digits, so 0xC3 gives "%C3". '%' is in no set, so escapes
      // already present pass through instead of becoming %25.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

struct SpecialScheme {
  std::string_view name;
  int default_port;  // -1: none
};
// A port equal to the scheme's default is left out of the output; -1 matches no parsed port.
constexpr std::array<SpecialScheme, 6> kSpecial{{{"ftp", 21},
                                                 {"file", -1},
                                                 {"http", 80},
                                                 {"https", 443},
                                                 {"ws", 80},
                                                 {"wss", 443}}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& s : kSpecial) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

// ---- IPv4 --------------------------------------------------------------

std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  // An empty part, as in "1..2", fails. "0x" selects hex and a leading "0" with more characters
  // selects octal, so "0x7f" is 127, "010" is 8 and "0" is 0.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // The cap, 2^40 minus 256, is far above any accepted address part and keeps value * 16 within
    // 64 bits.
    if (value > 0xFFFFFFFFull * 256) return std::nullopt;  // far out of range already
  }
  return value;
}

// Always returns at least one part: "" gives one empty part, and "a." gives "a" and "".
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Decides whether a special host is read as IPv4. After one trailing dot is dropped, the last
// label must be all decimal or a "0x" number. "1.2.3.4.5" therefore goes to parse_ipv4 and is
// refused rather than kept as a domain.
bool ends_in_number(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (last.empty()) return false;
  bool all_digits = true;
  for (const char c : last) all_digits = all_digits && is_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         (last[1] == 'x' || last[1] == 'X');
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills the remaining bytes, with limit 2^(8 * (5 - n)). For "127.1", n is 2 and 1
  // < 2^24; 127 then goes to the top byte, giving 127.0.0.1.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// ---- IPv6 --------------------------------------------------------------

std::optional<std::string> parse_ipv6(std::string_view in) {
  // Pieces start at zero, so those skipped by "::" need no writing. compress is the index where
  // "::" stood, or -1 while none has been seen.
  std::array<std::uint16_t, 8> pieces{};
  int piece = 0;
  int compress = -1;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < in.size() ? in[k] : '\0'; };
  // A leading ':' is valid only as the start of "::".
  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    i = 2;
    compress = ++piece;
  }
  while (i < in.size()) {
    if (piece == 8) return std::nullopt;
    // A ':' where a piece should start is the second half of "::", and only one is allowed.
    if (in[i] == ':') {
      if (compress != -1) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits are read; a fifth is left at i and refused below.
    while (length < 4 && is_hex(at(i))) {
      value = value * 16 + hex_value(in[i]);
      ++i;
      ++length;
    }
    // A '.' means the digits began an IPv4 tail. i rewinds to the piece's start and the digits are
    // reread as decimal octets, which need two free pieces.
    if (at(i) == '.') {
      // Embedded IPv4 in the last two pieces.
      if (length == 0) return std::nullopt;
      i -= length;
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (i < in.size()) {
        int v4 = -1;
        if (seen > 0) {
          if (in[i] == '.' && seen < 4) {
            ++i;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(i))) return std::nullopt;
        while (is_digit(at(i))) {
          const int digit = in[i] - '0';
          // An octet starting with 0 takes no more digits, so "01" fails.
          if (v4 == -1) {
            v4 = digit;
          } else if (v4 == 0) {
            return std::nullopt;
          } else {
            v4 = v4 * 10 + digit;
          }
          if (v4 > 255) return std::nullopt;
          ++i;
        }
        // Two octets form one piece, high byte first, so 192.168 gives 0xc0a8.
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    // A ':' after a piece needs more input, so a single trailing ':' fails; any other character is
    // refused.
    if (at(i) == ':') {
      ++i;
      if (i >= in.size()) return std::nullopt;
    } else if (i < in.size()) {
      return std::nullopt;
    }
    pieces[piece++] = static_cast<std::uint16_t>(value);
  }
  // Moves the pieces written after "::" to the end. For "::1", compress is 1 and the 1 sits in
  // pieces[1]; one swap with pieces[7] leaves seven zeros then 1.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // Serialise: compress the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int k = 0; k < 8;) {
    if (pieces[k] != 0) {
      ++k;
      continue;
    }
    int end = k;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - k > best_len) {
      best = k;
      best_len = end - k;
    }
    k = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int k = 0; k < 8; ++k) {
    if (ignore0 && pieces[k] == 0) continue;
    ignore0 = false;
    if (k == best) {
      // Past position 0 the previous piece already wrote ':', so one more makes "::". A run ending
      // at piece 7 leaves the text ending in "::".
      out += k == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string hex;
    unsigned v = pieces[k];
    // Lowercase hex without leading zeros; 0 prints as "0".
    do {
      hex.insert(hex.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += hex;
    if (k != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---- hosts ---------------------------------------------------------------

bool forbidden_host_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' ||
         c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '^' || c == '|';
}

// A '%' still present after percent_decode comes from a malformed escape and is refused here.
bool forbidden_domain_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return forbidden_host_char(c) || u < 0x20 || c == '%' || u == 0x7F;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Non-special hosts keep their case and escapes and refuse only forbidden characters, so
  // "Auth-Callback" stays as written and "a b" fails.
  if (!special) {
    for (const char c : input) {
      if (forbidden_host_char(c)) return std::nullopt;
    }
    std::string out;
    append_encoded(out, input, EncodeSet::C0Control);
    return out;
  }
  // Decoding comes before the checks and the lowercasing, so "ex%41mple.com" becomes
  // "example.com".
  std::string domain = percent_decode(input);
  for (char& c : domain) {
    // Names outside ASCII need IDNA mapping, which this parser does not do
    // (ill-formed bytes the decoder replaced are refused here just the same).
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (forbidden_domain_char(c)) return std::nullopt;
    c = lower(c);
  }
  if (domain.empty()) return std::nullopt;
  // A host whose last label looks numeric is either valid IPv4 or refused.
  if (ends_in_number(domain)) return parse_ipv4(domain);
  return domain;
}

// ---- paths ---------------------------------------------------------------

bool is_single_dot(std::string_view s) {
  return s == "." || s == "%2e" || s == "%2E";
}
bool is_double_dot(std::string_view s) {
  if (s == "..") return true;
  // Only lengths 4 and 6 can mix '.' with "%2e"; lowering lets "%2E" match too.
  if (s.size() == 4 || s.size() == 6) {
    std::string l;
    for (const char c : s) l += lower(c);
    return l == ".%2e" || l == "%2e." || l == "%2e%2e";
  }
  return false;
}

// `path` is everything from the first "/" up to the query or fragment (or
// empty). Returns the serialised path, "/"-separated.
std::string normalise_path(std::string_view path, bool special) {
  std::string text(path);
  if (special) {
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
  }
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::vector<std::string> segments;
  const auto buffers = split(rest, '/');
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    const bool last = i + 1 == buffers.size();
    // ".." drops the previous segment but never climbs above the root. A final "." or ".." leaves
    // an empty segment, so "/a/b/.." gives "/a/".
    if (is_double_dot(buffers[i])) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(buffers[i])) {
      if (last) segments.emplace_back();
    } else {
      std::string segment;
      append_encoded(segment, buffers[i], EncodeSet::Path);
      segments.push_back(std::move(segment));
    }
  }
  std::string out;
  for (const auto& segment : segments) {
    out += '/';
    out += segment;
  }
  return out;
}

struct Authority {
  std::string userinfo;  // "user[:password]@" ready to print, or empty
  std::string host;
  std::string port;  // digits without the colon, or empty
};

std::optional<Authority> parse_authority(std::string_view text, const SpecialScheme* special) {
  Authority out;
  // The last '@' ends the credentials, so any earlier '@' is escaped by the Userinfo set. The
  // first ':' in the credentials separates user from password.
  if (const auto at = text.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = text.substr(0, at);
    text.remove_prefix(at + 1);
    const auto colon = credentials.find(':');
    std::string user, password;
    append_encoded(user, credentials.substr(0, colon), EncodeSet::Userinfo);
    if (colon != std::string_view::npos) {
      append_encoded(password, credentials.substr(colon + 1), EncodeSet::Userinfo);
    }
    if (!user.empty() || !password.empty()) {
      out.userinfo = user;
      if (!password.empty()) out.userinfo += ":" + password;
      out.userinfo += "@";
    }
    if (text.empty()) return std::nullopt;
  }
  std::string_view host = text;
  std::string_view port;
  bool in_brackets = false;
  // Colons inside brackets belong to an IPv6 host; only a colon outside them starts the port.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') in_brackets = true;
    if (text[i] == ']') in_brackets = false;
    if (text[i] == ':' && !in_brackets) {
      host = text.substr(0, i);
      port = text.substr(i + 1);
      break;
    }
  }
  const bool is_special = special != nullptr;
  // Only non-special URLs may have an empty host, and then only without userinfo or port.
  if (host.empty()) {
    if (is_special || !out.userinfo.empty() || !port.empty()) return std::nullopt;
  } else {
    auto parsed = parse_host(host, is_special);
    if (!parsed) return std::nullopt;
    out.host = std::move(*parsed);
  }
  if (!port.empty()) {
    std::uint32_t value = 0;
    // The port takes digits only and is capped at 65535 while reading. Printing the number drops
    // leading zeros, so "0080" becomes 80.
    for (const char c : port) {
      if (!is_digit(c)) return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    // A special scheme's default port, such as 443 for https, is omitted.
    if (!special || static_cast<int>(value) != special->default_port) {
      out.port = std::to_string(value);
    }
  }
  return out;
}

// Trims bytes up to 0x20 from both ends, then removes tabs, line feeds and carriage returns
// anywhere, so "  a\n b " becomes "a b".
std::string clean_input(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> normalise_url(std::string_view raw) {
  const std::string input = clean_input(raw);
  std::string_view rest = input;

  // Scheme.
  if (rest.empty() || !is_alpha(rest.front())) return std::nullopt;
  std::size_t colon = 0;
  while (colon < rest.size() && rest[colon] != ':') {
    const char c = rest[colon];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    ++colon;
  }
  // Input with no ':' has no scheme.
  if (colon == rest.size()) return std::nullopt;
  std::string scheme;
  // The scheme is lowercased so "HTTPS" finds its special entry.
  for (const char c : rest.substr(0, colon)) scheme += lower(c);
  rest.remove_prefix(colon + 1);
  const SpecialScheme* special = find_special(scheme);

  // Split off fragment and query first: neither may contain the other's
  // delimiter in a way that changes the earlier components.
  std::optional<std::string_view> fragment, query;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  // '?' is sought only before the '#', so a '?' inside the fragment stays there.
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }

  std::string out = scheme + ":";
  auto is_slash = [special](char c) { return c == '/' || (special && c == '\\'); };

  if (special && scheme == "file") {
    std::string host;
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
      rest.remove_prefix(2);
      std::size_t end = 0;
      while (end < rest.size() && !is_slash(rest[end])) ++end;
      const std::string_view authority = rest.substr(0, end);
      rest.remove_prefix(end);
      if (!authority.empty()) {
        auto parsed = parse_host(authority, true);
        if (!parsed) return std::nullopt;
        if (*parsed != "localhost") host = std::move(*parsed);
      }
    }
    out += "//" + host + normalise_path(rest, true);
  } else if (special) {
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    auto authority = parse_authority(rest.substr(0, end), special);
    if (!authority) return std::nullopt;
    rest.remove_prefix(end);
    out += "//" + authority->userinfo + authority->host;
    if (!authority->port.empty()) out += ":" + authority->port;
    out += normalise_path(rest, true);
  } else if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
    rest.remove_prefix(2);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '/') ++end;
    auto authority = parse_authority(rest.substr(0, end), nullptr);
    if (!authority) return std::nullopt;
    rest.remove_prefix(end);
    out += "//" + authority->userinfo + authority->host;
    if (!authority->port.empty()) out += ":" + authority->port;
    if (!rest.empty()) out += normalise_path(rest, false);
  } else if (!rest.empty() && rest.front() == '/') {
    const std::string path = normalise_path(rest, false);
    // Without a host, a path starting "//" would read back as an authority.
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') out += "/.";
    out += path;
  } else {
    // An opaque path ("mailto:someone@example.com"): kept as given apart
    // from control and non-ASCII bytes.
    append_encoded(out, rest, EncodeSet::C0Control);
  }

  if (query) {
    out += '?';
    // Special schemes also escape the apostrophe, so "q='x'" becomes "q=%27x%27".
    append_encoded(out, *query, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
  }
  if (fragment) {
    out += '#';
    append_encoded(out, *fragment, EncodeSet::Fragment);
  }
  return out;
}

}  // namespace quorvel
