/*
 * Builds the JSON bodies of authentication answers from stored rows. iso_time turns Unix seconds
 * into UTC text, and optional_time does the same but yields null when there is no value.
 * app_metadata lists the providers of a user's identities, and user_json assembles the full user
 * record from a user and its identities, calling both helpers. session_json wraps an
 * IssuedSession, whose user member is already a user_json result, into the token answer.
 */
#include "services/auth_json.hpp"

#include <ctime>

namespace quorvel::devbackend {

namespace {
// A missing time is emitted as JSON null rather than left out, so every key is always present.
nlohmann::json optional_time(const std::optional<std::int64_t>& t) {
  return t ? nlohmann::json(iso_time(*t)) : nlohmann::json(nullptr);
}
}  // namespace

std::string iso_time(std::int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  // gmtime_r is the reentrant form: it writes the UTC breakdown into the caller's tm instead of a
  // shared static buffer.
  gmtime_r(&t, &tm);
  char buffer[32];
  // The pattern produces 20 characters for a four-digit year, plus the terminator, well within 32
  // bytes.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

nlohmann::json app_metadata(const std::vector<auth_store::Identity>& identities) {
  nlohmann::json providers = nlohmann::json::array();
  for (const auto& i : identities) providers.push_back(i.provider);
  // With no identities the provider is "email"; otherwise it is the first identity's provider.
  // "providers" lists every identity's provider in stored order, repeats included.
  return {{"provider", identities.empty() ? "email" : identities.front().provider},
          {"providers", providers}};
}

nlohmann::json user_json(const auth_store::User& u, const std::vector<auth_store::Identity>& identities) {
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& i : identities) {
    ids.push_back({{"identity_id", i.id},
                   {"id", i.provider_id},
                   {"user_id", i.user_id},
                   {"identity_data",
                    {{"email", i.email}, {"email_verified", i.provider != "email" || u.email_confirmed_at.has_value()},
                     {"sub", i.provider_id}}},
                   {"provider", i.provider},
                   {"email", i.email},
                   {"last_sign_in_at", optional_time(i.last_sign_in_at)},
                   {"created_at", iso_time(i.created_at)},
                   {"updated_at", iso_time(i.created_at)}});
  }
  // Parsing with exceptions disabled yields a discarded value on malformed text. Together with the
  // object check, user_metadata is always a JSON object.
  auto metadata = nlohmann::json::parse(u.user_metadata, nullptr, false);
  if (!metadata.is_object()) metadata = nlohmann::json::object();
  nlohmann::json out = {{"id", u.id},
                        {"aud", "authenticated"},
                        {"role", "authenticated"},
                        {"email", u.email},
                        {"email_confirmed_at", optional_time(u.email_confirmed_at)},
                        {"phone", ""},
                        {"confirmed_at", optional_time(u.email_confirmed_at)},
                        {"last_sign_in_at", optional_time(u.last_sign_in_at)},
                        {"app_metadata", app_metadata(identities)},
                        {"user_metadata", metadata},
                        {"identities", ids},
                        {"created_at", iso_time(u.created_at)},
                        {"updated_at", iso_time(u.updated_at)},
                        {"is_anonymous", false}};
  // Unlike the other times, confirmation_sent_at is added only when set instead of appearing as
  // null.
  if (u.confirmation_sent_at) out["confirmation_sent_at"] = iso_time(*u.confirmation_sent_at);
  return out;
}

nlohmann::json session_json(const IssuedSession& s) {
  return {{"access_token", s.access_token}, {"token_type", "bearer"},    {"expires_in", s.expires_in},
          {"expires_at", s.expires_at},     {"refresh_token", s.refresh_token}, {"user", s.user}};
}

}  // namespace quorvel::devbackend
