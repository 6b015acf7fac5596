#include "core/url_pattern.h"

namespace quorvel {

bool matches_pattern(std::string_view pattern, std::string_view text) {
  // Greedy glob with one backtrack point: the last "*" seen absorbs one
  // more character whenever the rest fails to match. Linear in practice and
  // never recursive, whatever the page sends.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

const std::vector<OpenScope>& default_open_scopes() {
  static const std::vector<OpenScope> scopes{
      {"http://*", std::nullopt},
      {"https://*", std::nullopt},
      {"mailto:*", std::nullopt},
      {"tel:*", std::nullopt},
  };
  return scopes;
}

std::optional<BridgeError> check_open_url(const std::vector<OpenScope>& scopes,
                                          std::string_view url,
                                          const std::optional<std::string>& program) {
  for (const auto& scope : scopes) {
    // A scope without a program only allows the default handler.
    if (scope.program != program) continue;
    if (matches_pattern(scope.url_pattern, url)) return std::nullopt;
  }
  std::string text = "Not allowed to open url ";
  text += url;
  if (program) text += " with " + *program;
  return BridgeError{text};
}

std::variant<OpenUrlArgs, BridgeError> read_open_url_args(const nlohmann::json& args) {
  auto url = read_text(args, "open_url", "url");
  if (auto* error = std::get_if<BridgeError>(&url)) return *error;
  OpenUrlArgs out{std::get<std::string>(url), std::nullopt};
  if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
    if (!with->is_string()) {
      return invalid_argument("open_url", "with", "expected a text, got " + json_kind(*with));
    }
    out.program = with->get<std::string>();
  }
  return out;
}

}  // namespace quorvel
