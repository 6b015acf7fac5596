/*
 * Turns a table request's query string into a Query: parseQuery walks the decoded pairs and sends
 * select to a recursive-descent SelectParser, order to parseOrder, limit and offset to parseCount,
 * and any other key to parseFilter. Each part yields either its value or a PGRST100 error from
 * parseFailure, and the first error ends the parse. Column names are checked only for their shape
 * here.
 */
#include "rest/query_parser.hpp"

#include "http/url.hpp"

#include <cctype>
#include <charconv>

namespace quorvel::devbackend::rest {
namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 column names pass; below that, only ASCII
// letters, digits and the underscore do.
bool isNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

// Only spaces and tabs are trimmed, so a blank inside a term, as in "a b.desc", still fails.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Recursive descent over "item(,item)*" where item is "*", a name, or
// "name(items)". Names may be double-quoted.
class SelectParser {
 public:
  explicit SelectParser(std::string_view text) : text_(text) {}

  // The whole input must be consumed. list stops at the first item not followed by a comma, so "id
  // name" parses id and then fails here on the unexpected "n".
  std::variant<std::vector<SelectItem>, RestError> run() {
    auto items = list(0);
    if (!error_.empty()) return fail();
    if (pos_ != text_.size()) {
      error_ = "unexpected \"" + std::string(1, text_[pos_]) + "\" expecting end of input";
      return fail();
    }
    return items;
  }

 private:
  // An item at depth d may open a parenthesis only while d + 1 is below 8, so nested lists reach
  // depth 7 and one more level fails.
  static constexpr int kMaxDepth = 8;

  RestError fail() const {
    return parseFailure("\"failed to parse select parameter (" + std::string(text_) + ")\"",
                        error_ + " at position " + std::to_string(pos_));
  }

  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // Once error_ is set the loop ends, and every caller checks error_ after each call, so the first
  // fault unwinds without further parsing. For example, "id," fails when item meets the end of
  // input.
  std::vector<SelectItem> list(int depth) {
    std::vector<SelectItem> items;
    while (error_.empty()) {
      items.push_back(item(depth));
      skipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      break;
    }
    return items;
  }

  SelectItem item(int depth) {
    skipBlanks();
    SelectItem out;
    if (pos_ < text_.size() && text_[pos_] == '*') {
      ++pos_;
      out.kind = SelectItem::Kind::Star;
      return out;
    }
    out.name = name();
    if (!error_.empty()) return out;
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '(') {
      if (depth + 1 >= kMaxDepth) {
        error_ = "embedding nested too deeply";
        return out;
      }
      ++pos_;
      out.kind = SelectItem::Kind::Embed;
      out.children = list(depth + 1);
      if (!error_.empty()) return out;
      skipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') {
        error_ = "expecting \")\"";
        return out;
      }
      ++pos_;
    }
    return out;
  }

  // A quoted name keeps every character up to the next double quote, commas and blanks included,
  // and has no escape for a quote. An unquoted name is the longest run of name characters. An
  // empty name of either kind is an error.
  std::string name() {
    std::string out;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') out += text_[pos_++];
      if (pos_ >= text_.size()) {
        error_ = "unterminated quoted name";
        return out;
      }
      ++pos_;
      if (out.empty()) error_ = "empty quoted name";
      return out;
    }
    while (pos_ < text_.size() && isNameChar(text_[pos_])) out += text_[pos_++];
    if (out.empty()) {
      error_ = pos_ < text_.size() ? "unexpected \"" + std::string(1, text_[pos_]) + "\" expecting field name"
                                   : "unexpected end of input expecting field name";
    }
    return out;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

// from_chars flags overflow and stops at the first non-digit, so "99999999999999999999" and "1.5"
// fail, while "-1" parses and is then refused by the sign check.
std::optional<long long> parseCount(std::string_view text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::variant<std::vector<SelectItem>, RestError> parseSelect(std::string_view text) {
  return SelectParser(text).run();
}

// Only the first dot separates the operator from the value, so "eq.a.b.c" compares with "a.b.c".
// The is operator accepts only null and not_null, and those two leave the value empty.
std::variant<Filter, RestError> parseFilter(std::string column, std::string_view text) {
  auto failure = [&] {
    return parseFailure("\"failed to parse filter (" + std::string(text) + ")\"",
                        "unexpected \"" + std::string(text.substr(0, text.find('.'))) +
                            "\" expecting an operator such as eq, neq, gt, gte, lt, lte or is");
  };
  auto dot = text.find('.');
  if (dot == std::string_view::npos) return failure();
  auto op = text.substr(0, dot);
  auto value = text.substr(dot + 1);
  Filter f{std::move(column), FilterOp::Eq, std::string(value)};
  if (op == "eq") f.op = FilterOp::Eq;
  else if (op == "neq") f.op = FilterOp::Neq;
  else if (op == "gt") f.op = FilterOp::Gt;
  else if (op == "gte") f.op = FilterOp::Gte;
  else if (op == "lt") f.op = FilterOp::Lt;
  else if (op == "lte") f.op = FilterOp::Lte;
  else if (op == "is" && value == "null") f.op = FilterOp::IsNull;
  else if (op == "is" && value == "not_null") f.op = FilterOp::IsNotNull;
  else return failure();
  if (f.op == FilterOp::IsNull || f.op == FilterOp::IsNotNull) f.value.clear();
  return f;
}

std::variant<std::vector<OrderTerm>, RestError> parseOrder(std::string_view text) {
  std::vector<OrderTerm> terms;
  auto failure = [&](const std::string& details) {
    return parseFailure("\"failed to parse order (" + std::string(text) + ")\"", details);
  };
  std::string_view rest = text;
  while (true) {
    auto comma = rest.find(',');
    auto termText = trimBlanks(rest.substr(0, comma));
    OrderTerm term;
    std::size_t part = 0;
    // Walks the dot pieces of one term: "id.asc.nullsfirst" sets the column id, then ascending as
    // part 1, then nulls first as part 2. asc and desc are allowed only as part 1, and a nulls
    // piece only while nullsFirst is unset, so "a.desc.asc" and "a.nullsfirst.nullslast" both
    // fail.
    while (true) {
      auto dot = termText.find('.');
      auto piece = termText.substr(0, dot);
      if (part == 0) {
        // An empty term, from "", ".desc" or "a,,b", fails here.
        if (piece.empty()) return failure("expecting a column name");
        for (char c : piece)
          if (!isNameChar(c)) return failure("unexpected \"" + std::string(1, c) + "\" in column name");
        term.column = std::string(piece);
      } else if (piece == "asc" && part == 1) {
        term.descending = false;
      } else if (piece == "desc" && part == 1) {
        term.descending = true;
      } else if (piece == "nullsfirst" && !term.nullsFirst) {
        term.nullsFirst = true;
      } else if (piece == "nullslast" && !term.nullsFirst) {
        term.nullsFirst = false;
      } else {
        return failure("unexpected \"" + std::string(piece) + "\" expecting asc, desc, nullsfirst or nullslast");
      }
      ++part;
      if (dot == std::string_view::npos) break;
      termText = termText.substr(dot + 1);
    }
    terms.push_back(std::move(term));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return terms;
}

// A repeated select is an error. Repeated order terms accumulate in the order given, and a
// repeated limit or offset keeps the last value. Any key not listed here becomes a filter on a
// column of that name.
std::variant<Query, RestError> parseQuery(std::string_view rawQuery) {
  Query q;
  for (auto& [key, value] : parse_query(rawQuery)) {
    if (key == "select") {
      if (q.select) return parseFailure("\"select\" given more than once", "");
      auto parsed = parseSelect(value);
      if (auto* e = std::get_if<RestError>(&parsed)) return *e;
      q.select = std::move(std::get<std::vector<SelectItem>>(parsed));
    } else if (key == "order") {
      auto parsed = parseOrder(value);
      if (auto* e = std::get_if<RestError>(&parsed)) return *e;
      auto& terms = std::get<std::vector<OrderTerm>>(parsed);
      q.order.insert(q.order.end(), terms.begin(), terms.end());
    } else if (key == "limit" || key == "offset") {
      auto n = parseCount(value);
      if (!n) return parseFailure("\"failed to parse " + key + " (" + value + ")\"", "expecting a whole number");
      (key == "limit" ? q.limit : q.offset) = *n;
    } else if (key == "columns" || key == "on_conflict") {
      // Accepted and ignored: inserts here take the columns of each object.
    } else {
      auto parsed = parseFilter(key, value);
      if (auto* e = std::get_if<RestError>(&parsed)) return *e;
      q.filters.push_back(std::move(std::get<Filter>(parsed)));
    }
  }
  return q;
}

}  // namespace quorvel::devbackend::rest
