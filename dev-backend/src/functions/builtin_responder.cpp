/*
 * Builds every reply offline from fixed text rules with no randomness, so one request always
 * yields one reply. respond sends task requests to taskResult and messages carrying the
 * prompt-rewriting instruction to rewriteDraft and rewritePrompt. Everything else goes down a chat
 * path that checks for greetings, thanks and questions about identity or knowledge, then falls
 * back to classify, topicOf and body. The assistant's personality picks a Tone, and
 * relevantKnowledge splits its knowledge text into sentences and ranks them against the message.
 * The string helpers collapse, words, keyTerms and lower feed all of these paths.
 */
#include "functions/builtin_responder.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

namespace quorvel::devbackend::functions {
namespace {

// These three markers frame the client's rewriting instruction. The message must begin with the
// opening exactly, and the draft lies between the first start marker and the last end marker.
constexpr std::string_view kRewriteOpening = "You are a prompt-rewriting tool";
constexpr std::string_view kDraftStart = "Draft to rewrite:\n\"\"\"\n";
constexpr std::string_view kDraftEnd = "\n\"\"\"";

// Lowercases byte by byte; the unsigned char cast keeps bytes above 0x7F from reaching tolower as
// negative values. The length never changes, so an index found in the result also fits the input.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Trims leading and trailing whitespace and turns every inner run into one space, so "  a \n\t b
// " becomes "a b". blank is only set once some text is out, so leading space is dropped, and a
// trailing run never adds its space because no character follows it.
std::string collapse(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += c;
    }
  }
  return out;
}

// Drops trailing periods, marks, commas, colons, semicolons and spaces in any mix, so "Done!! "
// becomes "Done"; an all-punctuation string becomes empty.
std::string stripEndPunctuation(std::string s) {
  while (!s.empty() && std::string_view(".!?,;: ").find(s.back()) != std::string_view::npos) s.pop_back();
  return s;
}

// Uppercases only the first byte and leaves the rest as given.
std::string capitalised(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

std::string uncapitalised(std::string s) {
  // "I" stays a capital ("I need", "I'm").
  if (s.size() > 1 && s[0] == 'I' && (s[1] == ' ' || s[1] == '\'')) return s;
  // Lowers the first letter only when the second is not a capital, so "Kitchen mentor" becomes
  // "kitchen mentor" while an acronym such as "API" stays; a one-character string is returned
  // unchanged.
  if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) && !std::isupper(static_cast<unsigned char>(s[1])))
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// Splits text into lowercase words made of letters, digits and any byte from 0x80 up, so UTF-8
// letters stay inside a word. Every other character ends the current word, so "tl;dr" yields "tl"
// and "dr".
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string current;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    // Hyphenated words ("four-day") stay one word.
    bool joiner = (c == '\'' || c == '-') && !current.empty();
    if (std::isalnum(u) || u >= 0x80 || joiner) {
      current += static_cast<char>(std::tolower(u));
    } else if (!current.empty()) {
      out.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// Built once on the first call and shared by every later call; entries are lowercase because
// keyTerms looks up the output of words.
const std::set<std::string>& stopwords() {
  static const std::set<std::string> all{
      "a",    "an",   "the",  "and",   "or",    "but",   "if",    "of",    "to",   "in",    "on",   "for",
      "with", "at",   "by",   "from",  "about", "as",    "is",    "are",   "was",  "were",  "be",   "been",
      "am",   "do",   "does", "did",   "i",     "me",    "my",    "you",   "your", "we",    "our",  "it",
      "its",  "this", "that", "these", "those", "what",  "how",   "why",   "when", "where", "who",  "which",
      "can",  "could", "would", "should", "will", "please", "help", "some", "any",  "there", "their", "them",
      "they", "so",   "just", "like",  "want",  "need",  "get",   "make",  "give", "tell",  "write", "i'm",
      "it's", "into", "up",   "out",   "not",   "no",    "yes",   "have",  "has",  "more",  "most", "very",
      "than", "then", "also", "u",     "let's", "lets",  "know",  "new",   "one",  "all",   "much", "many",
      "ideas", "idea", "list", "suggest", "suggestions", "options", "ways", "few", "good", "summarise",
      "summarize", "check", "recent", "against", "before", "after", "over", "under"};
  return all;
}

// Returns distinct words of at least three letters that are not stopwords, in first-seen order, up
// to max of them. For "Give me ideas for a team offsite", only "team" and "offsite" survive.
std::vector<std::string> keyTerms(std::string_view text, std::size_t max) {
  std::vector<std::string> out;
  for (auto& w : words(text)) {
    if (w.size() < 3 || stopwords().count(w)) continue;
    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    if (out.size() == max) break;
  }
  return out;
}

// Matches whole words exactly, so "coding" does not count as "code".
bool containsAny(const std::vector<std::string>& ws, std::initializer_list<std::string_view> wanted) {
  for (const auto& w : ws)
    for (auto x : wanted)
      if (w == x) return true;
  return false;
}

// substr clamps to the string's length, so a string shorter than prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// 32-bit FNV-1a over the bytes; unsigned arithmetic wraps, and opener uses only the parity of the
// result.
std::uint32_t fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

enum class Kind { Code, Writing, List, Summary, Compare, Plan, Explain, Fact, Question, Statement };

Kind classify(std::string_view text) {
  auto ws = words(text);
  std::string l = lower(text);
  if (containsAny(ws, {"compare", "vs", "versus", "difference", "differences"}) ||
      ((startsWith(l, "should i ") || startsWith(l, "which ")) && l.find(" or ") != std::string::npos))
    return Kind::Compare;
  if (containsAny(ws, {"code", "function", "script", "bug", "error", "python", "javascript", "typescript", "sql",
                       "regex", "api", "program", "compile", "debug", "c++", "java", "rust"}))
    return Kind::Code;
  if (containsAny(ws, {"summarize", "summarise", "summary", "tl", "shorten", "recap"})) return Kind::Summary;
  if (containsAny(ws, {"ideas", "idea", "list", "suggest", "suggestions", "options", "names", "brainstorm", "ways"}))
    return Kind::List;
  if (containsAny(ws, {"write", "draft", "email", "letter", "post", "essay", "story", "blog", "tweet", "poem",
                       "announcement", "caption", "copy"}))
    return Kind::Writing;
  if (containsAny(ws, {"plan", "schedule", "roadmap", "strategy", "itinerary", "routine", "checklist"}))
    return Kind::Plan;
  if (startsWith(l, "how ") || startsWith(l, "why ") || startsWith(l, "explain")) return Kind::Explain;
  if (startsWith(l, "what is") || startsWith(l, "what's") || startsWith(l, "what are") || startsWith(l, "who ") ||
      startsWith(l, "when ") || startsWith(l, "where "))
    return Kind::Fact;
  if (!l.empty() && (l.back() == '?' || startsWith(l, "can ") || startsWith(l, "should ") ||
                     startsWith(l, "is ") || startsWith(l, "do ") || startsWith(l, "does ") ||
                     startsWith(l, "what ") || startsWith(l, "which ") || startsWith(l, "when ") ||
                     startsWith(l, "where ") || startsWith(l, "who ")))
    return Kind::Question;
  return Kind::Statement;
}

// The subject of a request without its polite or interrogative lead-in.
std::string topicOf(std::string_view message) {
  std::string t = stripEndPunctuation(collapse(message));
  // Leads are matched, with their trailing space, against a lowercase copy in array order, so each
  // longer phrase sits before the shorter phrase it begins with, such as "can you please " before
  // "can you ".
  static constexpr std::array leads{
      "can you please ", "could you please ", "can you ", "could you ", "would you ", "will you ", "please ",
      "i need you to ", "i want you to ", "i'd like you to ", "help me ", "i need ", "i want ", "i'd like ",
      "how do i ", "how can i ", "how should i ", "how to ", "what is ", "what's ", "what are ", "tell me about ",
      "explain ", "write ", "give me ", "make ", "create ", "suggest ", "list ", "summarize ", "summarise ",
      "compare ", "plan ", "what should i ", "what can i ", "should i ", "how does ", "how do ", "why does ",
      "why do ", "why is ", "is it ", "do you think ", "some ideas for ", "a few ideas for ", "ideas for ",
      "some ideas on ", "ideas on ", "a list of "};
  // The scan restarts from the first lead after each removal, because removing one lead can
  // uncover another. "Give me ideas for a team offsite" loses "give me " and then "ideas for ",
  // leaving "a team offsite".
  bool changed = true;
  while (changed) {
    changed = false;
    std::string l = lower(t);
    for (std::string_view lead : leads) {
      // The size check leaves a message that is nothing but a lead phrase as it is, so the topic
      // is never emptied.
      if (startsWith(l, lead) && t.size() > lead.size()) {
        t = t.substr(lead.size());
        changed = true;
        break;
      }
    }
  }
  // Only when the message starts with "how " is a closing " work" or " works" cut. "How does
  // caching work?" loses "how does " above and then " work", leaving "caching".
  for (std::string_view tail : {" work", " works"}) {
    if (t.size() > tail.size() + 3 && lower(t).ends_with(tail) && startsWith(lower(message), "how "))
      t.resize(t.size() - tail.size());
  }
  // A long topic is cut to 117 characters and moved back to its last space when that space is past
  // index 60. Adding "..." keeps the result at 120 characters or fewer.
  if (t.size() > 120) {
    t = t.substr(0, 117);
    auto space = t.rfind(' ');
    if (space != std::string::npos && space > 60) t = t.substr(0, space);
    t += "...";
  }
  // The first letter is lowered so the topic reads well mid-sentence in body's templates.
  return uncapitalised(t);
}

// Splits text at each newline, and at '.', '!' or '?' when followed by a space, a newline or the
// end, so "3.5 kg" stays whole. Each piece is collapsed, and empty pieces are skipped.
std::vector<std::string> sentences(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      if (!collapse(current).empty()) out.push_back(collapse(current));
      current.clear();
      continue;
    }
    current += c;
    bool end = (c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n');
    if (end) {
      if (!collapse(current).empty()) out.push_back(collapse(current));
      current.clear();
    }
  }
  if (!collapse(current).empty()) out.push_back(collapse(current));
  for (auto& s : out) {
    while (!s.empty() && (s.front() == '-' || s.front() == '*' || s.front() == ' ')) s.erase(0, 1);
    if (!s.empty() && std::string_view(".!?").find(s.back()) == std::string_view::npos) s += '.';
  }
  out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& s) { return s.size() < 2; }), out.end());
  return out;
}

// Knowledge sentences that share the most key terms with the message, in
// their original order.
std::vector<std::string> relevantKnowledge(const std::string& context, std::string_view message, std::size_t max) {
  auto terms = keyTerms(message, 12);
  auto all = sentences(context);
  std::vector<std::pair<int, std::size_t>> scored;
  for (std::size_t i = 0; i < all.size(); ++i) {
    auto ws = words(all[i]);
    int score = 0;
    // Each sentence gets one point per message term that equals one of its words or shares its
    // first n characters with it. Here n is the shorter length capped at 5 and must be at least 4.
    // So "cook" matches "cooking" on four letters and "lentils" matches "lentil" on five, while a
    // three-letter term needs an exact match.
    for (const auto& t : terms) {
      for (const auto& w : ws) {
        // A shared stem counts too ("price" and "pricing").
        std::size_t n = std::min<std::size_t>(5, std::min(t.size(), w.size()));
        if (w == t || (n >= 4 && w.compare(0, n, t, 0, n) == 0)) {
          // The break counts each term at most once per sentence, however often it appears.
          ++score;
          break;
        }
      }
    }
    // Sentences sharing no term are left out, which keeps unrelated knowledge out of the reply.
    // The score is negated so the ascending sort puts the best first and, on equal scores, the
    // earlier sentence first.
    if (score > 0) scored.emplace_back(-score, i);
  }
  std::sort(scored.begin(), scored.end());
  if (scored.size() > max) scored.resize(max);
  std::vector<std::size_t> picked;
  for (auto& s : scored) picked.push_back(s.second);
  // Sorting the kept indexes restores the knowledge's own order once the top max are chosen.
  std::sort(picked.begin(), picked.end());
  std::vector<std::string> out;
  for (auto i : picked) out.push_back(all[i]);
  return out;
}

enum class Tone { Neutral, Warm, Formal, Playful, Concise };

// The first list that matches wins, in the order Concise, Playful, Formal, Warm, so "warm but
// concise" gives Concise. No personality, or no match, gives Neutral.
Tone toneOf(const std::optional<std::string>& personality) {
  if (!personality) return Tone::Neutral;
  auto ws = words(*personality);
  if (containsAny(ws, {"concise", "direct", "brief", "terse", "blunt", "succinct", "efficient"})) return Tone::Concise;
  if (containsAny(ws, {"playful", "witty", "funny", "humorous", "quirky", "cheeky", "fun"})) return Tone::Playful;
  if (containsAny(ws, {"formal", "professional", "polite", "precise", "serious", "analytical"})) return Tone::Formal;
  if (containsAny(ws, {"friendly", "warm", "kind", "cheerful", "enthusiastic", "encouraging", "supportive",
                       "patient", "empathetic", "upbeat"}))
    return Tone::Warm;
  return Tone::Neutral;
}

// The hash parity picks one of two openers per tone, so a given message always gets the same one;
// Concise gets none. The return after the switch covers values outside the enum.
std::string opener(Tone tone, std::uint32_t h) {
  switch (tone) {
    case Tone::Warm: return h % 2 ? "Happy to help with this!" : "Love this, let's dig in!";
    case Tone::Formal: return h % 2 ? "Certainly." : "Of course.";
    case Tone::Playful: return h % 2 ? "Ooh, a good one!" : "Challenge accepted!";
    case Tone::Concise: return "";
    case Tone::Neutral: return h % 2 ? "Sure." : "Here's my take.";
  }
  return "";
}

// Joins with commas and a final " and ": a lone term as is, then "a and b", then "a, b and c".
std::string joinTerms(const std::vector<std::string>& terms) {
  std::string out;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (i) out += i + 1 == terms.size() ? " and " : ", ";
    out += terms[i];
  }
  return out;
}

std::string body(Kind kind, const std::string& topic, const std::vector<std::string>& terms,
                 std::string_view message) {
  // first and second fall back to the topic when there are no terms, and second falls back to
  // first when there is one, so the List template never shows a blank.
  std::string first = terms.empty() ? topic : terms[0];
  std::string second = terms.size() > 1 ? terms[1] : first;
  switch (kind) {
    case Kind::Code:
      return "Here's how I'd approach " + topic +
             ":\n\n1. Pin down the inputs and the expected output with two or three concrete examples.\n"
             "2. Write the smallest version that handles the common case, and run it against those examples.\n"
             "3. Add the edge cases (empty input, very large input, invalid values) with a test for each.\n"
             "4. Only then tidy up names and structure.\n\n"
             "If you paste the code or the exact error message, I'll go through it line by line.";
    case Kind::Writing: {
      // Searching the lowercase copy gives the same index in topic because lower keeps the length.
      // Text after the last "about " becomes the subject, so "a note to the team about the launch"
      // gives "the launch".
      auto about = lower(topic).rfind("about ");
      std::string subject = about == std::string::npos ? topic : topic.substr(about + 6);
      return "Here's a first draft:\n\nHi all,\n\nA quick note about " + subject +
             ". Here's where things stand, what happens next, and what I need from you. I'll share an update as "
             "soon as there's news; if you have questions in the meantime, just reply to this message.\n\n"
             "Thanks!\n\nTell me who it's for and the tone you want, and I'll tailor it.";
    }
    case Kind::List:
      return "Here are a few ideas for " + topic + ":\n\n1. A simple version focused on " + first +
             ", so you can try it this week.\n2. A bolder take that combines " + first + " and " + second +
             ".\n3. A low-effort option: borrow what already works elsewhere and adapt it.\n"
             "4. A long-term approach built around " + second + ", reviewed after a month.\n\n"
             "Pick one and I'll flesh it out.";
    case Kind::Summary: {
      // The message needs at least three sentences; the first is skipped and up to four more
      // (indexes 1 to 4) become bullets. Otherwise the reply asks for the text.
      auto all = sentences(message);
      if (all.size() >= 3) {
        std::string out = "Here are the key points:\n";
        for (std::size_t i = 1; i < all.size() && i < 5; ++i) out += "\n- " + all[i];
        return out;
      }
      return "Paste the text you'd like summarised and I'll boil it down to a few bullet points that keep its "
             "meaning.";
    }
    case Kind::Compare:
      return "To choose well here, I'd look at four things: cost, effort to get started, risk if it goes wrong, and how well it fits "
             "in a year's time. Score each option from 1 to 5 on those and the choice usually becomes clear. "
             "Tell me which of these matters most to you and I'll give a recommendation.";
    case Kind::Plan:
      return "Here's a simple plan for " + topic +
             ":\n\n1. Define what done looks like, and by when.\n2. List the tasks and put them in order.\n"
             "3. Block time for the first task this week.\n4. Review progress at the end of each week and adjust.";
    case Kind::Explain:
      return "Here's the short version of " + topic + ":\n\n1. Start with the goal: what should be true once you're done?\n"
             "2. Learn the one or two core ideas that everything else builds on.\n"
             "3. Try it on a small, real example, then check the result against the goal.\n\n"
             "Want me to go deeper on any of these steps?";
    case Kind::Fact:
      return "I can't look up facts such as " + topic +
             " while I'm running offline, so I'd rather not guess. If you tell me what you already know, I'll "
             "help you check it, organise it, or explain how the pieces fit together.";
    case Kind::Question:
      return "Here's how I'd think about it: start with what matters most to you here" +
             (terms.empty() ? std::string() : " (" + joinTerms(terms) + ")") +
             ", pick the simplest option that covers it, and adjust from there. If you tell me a bit more about "
             "what you're aiming for, I can give you a more specific answer.";
    case Kind::Statement:
      return "Noted: " + topic + ". I can help you break it down into next steps, draft something from it, or "
             "look at it from another angle. Which would be most useful?";
  }
  return "";
}

bool isGreeting(const std::vector<std::string>& ws) {
  // A greeting is at most six words, with a greeting word or "good morning/afternoon/evening"
  // first. So "hello!" counts, but a longer request that opens with "hi" does not.
  if (ws.empty() || ws.size() > 6) return false;
  static const std::set<std::string> greetings{"hi", "hello", "hey", "hiya", "howdy", "greetings", "yo", "hallo"};
  return greetings.count(ws[0]) || (ws.size() >= 2 && ws[0] == "good" &&
                                    (ws[1] == "morning" || ws[1] == "afternoon" || ws[1] == "evening"));
}

bool isThanks(const std::vector<std::string>& ws) {
  // A thanks word anywhere in a message of eight words or fewer counts.
  return ws.size() <= 8 && containsAny(ws, {"thanks", "thank", "thx", "cheers", "ty"});
}

// Substring tests on the lowercase message, so the phrase may appear anywhere in it.
bool asksIdentity(const std::string& l) {
  for (std::string_view p : {"who are you", "what can you do", "what do you do", "introduce yourself", "your name",
                             "what are you"})
    if (l.find(p) != std::string::npos) return true;
  return false;
}

bool asksKnowledge(const std::string& l) {
  for (std::string_view p : {"what do you know", "your knowledge", "what have you been told", "background info",
                             "what info", "what information"})
    if (l.find(p) != std::string::npos) return true;
  return false;
}

std::string selfIntroduction(const std::optional<Persona>& a) {
  if (!a) return "I'm your general AI assistant. I can answer questions, explain ideas, draft and polish writing, "
                 "brainstorm, and help you plan.";
  std::string out = "I'm " + a->name;
  if (a->role && !a->role->empty()) out += ", your " + uncapitalised(stripEndPunctuation(*a->role));
  out += ".";
  if (a->purpose && !a->purpose->empty()) out += " My purpose: " + uncapitalised(stripEndPunctuation(*a->purpose)) + ".";
  return out;
}

}  // namespace

// Taking the last end marker lets a draft hold triple quotes itself. end < start covers a message
// whose only end marker is the one inside the start marker. An empty draft gives an empty string,
// not nullopt.
std::optional<std::string> rewriteDraft(std::string_view message) {
  if (!startsWith(message, kRewriteOpening)) return std::nullopt;
  auto start = message.find(kDraftStart);
  if (start == std::string_view::npos) return std::nullopt;
  start += kDraftStart.size();
  auto end = message.rfind(kDraftEnd);
  if (end == std::string_view::npos || end < start) return std::nullopt;
  return std::string(message.substr(start, end - start));
}

// A matched opening phrase is replaced or dropped, then a detail sentence chosen by classify is
// added, then a fixed closing sentence. An empty or whitespace-only draft gives an empty string.
std::string rewritePrompt(std::string_view draft) {
  std::string text = collapse(draft);
  if (text.empty()) return "";
  bool question = text.back() == '?';
  std::string core = stripEndPunctuation(text);
  std::string l = lower(core);
  struct Lead {
    std::string_view from;
    std::string_view to;
  };
  // Checked in order and the first match wins, so "can you please " must stay ahead of "can you ".
  // An empty replacement drops the phrase and capitalises the rest.
  static constexpr std::array leads{
      Lead{"how do i ", "Explain step by step how to "}, Lead{"how can i ", "Explain step by step how to "},
      Lead{"how should i ", "Explain step by step how to "}, Lead{"how to ", "Explain step by step how to "},
      Lead{"what is ", "Explain what "},   Lead{"what's ", "Explain what "},  Lead{"what are ", "Explain what "},
      Lead{"why ", "Explain why "},        Lead{"can you please ", ""},       Lead{"could you please ", ""},
      Lead{"can you ", ""},                Lead{"could you ", ""},            Lead{"would you ", ""},
      Lead{"please ", ""},                 Lead{"pls ", ""},                  Lead{"i need you to ", ""},
      Lead{"i want you to ", ""},
  };
  std::string request;
  for (const auto& lead : leads) {
    if (startsWith(l, lead.from) && core.size() > lead.from.size()) {
      std::string rest = core.substr(lead.from.size());
      // The verb moves to the end so the clause reads as a statement: "what is a mortgage?"
      // becomes "Explain what a mortgage is.".
      if (lead.from == "what is " || lead.from == "what's ") rest += " is";
      if (lead.from == "what are ") rest += " are";
      request = lead.to.empty() ? capitalised(rest) : std::string(lead.to) + rest;
      // Once a lead has matched, the request is an instruction, so it ends with a period even when
      // the draft ended with '?'.
      question = false;
      break;
    }
  }
  // With no lead, the draft is kept as it is, capitalised, with its question mark restored, so "Is
  // python faster than go?" stays a question.
  if (request.empty()) request = capitalised(core);
  request += question ? "?" : ".";

  std::string detail;
  // classify sees the collapsed draft with its punctuation, so a trailing '?' still counts. "Is
  // python faster than go?" gets the Code detail because of "python".
  switch (classify(text)) {
    case Kind::Code:
      detail = "Describe the approach briefly, then give complete, working code with comments, and point out edge "
               "cases and how to test them.";
      break;
    case Kind::Writing:
      detail = "Specify the intended audience and tone, keep it concise and well organised, and end with a clear "
               "next step for the reader.";
      break;
    case Kind::List:
      detail = "Give a numbered list of distinct options, each with a one-line explanation of why it fits and what "
               "it would take.";
      break;
    case Kind::Summary:
      detail = "Summarise the key points as short bullet points, keep the original meaning, and leave out minor "
               "details.";
      break;
    case Kind::Compare:
      detail = "Compare the options side by side on the criteria that matter most (such as cost, effort and risk), "
               "and finish with a recommendation and the reason for it.";
      break;
    case Kind::Plan:
      detail = "Lay out a step-by-step plan with a rough timeline, the resources each step needs, and how to tell "
               "that it is on track.";
      break;
    case Kind::Fact:
    case Kind::Explain:
      detail = "Start with a short summary, then go through the details in order, and finish with a concrete "
               "example.";
      break;
    case Kind::Question:
    case Kind::Statement:
      detail = "Be specific, explain the reasoning behind the answer, and organise it with short headings or bullet "
               "points where that helps.";
      break;
  }
  return request + " " + detail + " If anything important is unclear, state the assumptions you make.";
}

namespace {

// A task's result: what the work covered, the notes it used, and the
// deliverable itself where one can be produced offline.
std::string taskResult(const std::string& title, const std::optional<Persona>& assistant) {
  // Heads the result with the title and lists up to three related knowledge sentences. Writing,
  // List, Plan, Code and Compare get body's template, and every other kind gets a three-step
  // outline. "Check the monthly budget for groceries" matches no rule and is a Statement, so it
  // gets the outline with "monthly, budget and groceries".
  const Kind kind = classify(title);
  const std::string topic = topicOf(title);
  const auto terms = keyTerms(title, 3);
  std::string out = (assistant ? assistant->name + " worked on" : "Worked on") + std::string(" \"") +
                    stripEndPunctuation(collapse(title)) + "\".";
  if (assistant && assistant->context) {
    auto notes = relevantKnowledge(*assistant->context, title, 3);
    if (!notes.empty()) {
      out += "\n\nNotes used:";
      for (const auto& n : notes) out += "\n- " + n;
    }
  }
  switch (kind) {
    case Kind::Writing:
    case Kind::List:
    case Kind::Plan:
    case Kind::Code:
    case Kind::Compare:
      out += "\n\n" + body(kind, topic, terms, title);
      break;
    default:
      out += "\n\nOutline:\n1. Scope: " + topic + ".\n2. Approach: gather what's needed on " +
             (terms.empty() ? std::string("the subject") : joinTerms(terms)) +
             ", work through it in order, and check the outcome against the scope.\n"
             "3. Next step: tell me what to change, or which part to go deeper on.";
  }
  return out;
}

}  // namespace

Reply BuiltinResponder::respond(const ReplyRequest& request) {
  // A task is handled before the rewrite check. The rewrite check sees the raw message, before
  // collapsing, because its markers contain newlines.
  if (request.task) return Reply::success(taskResult(request.message, request.assistant));
  if (auto draft = rewriteDraft(request.message)) return Reply::success(rewritePrompt(*draft));

  const std::string message = collapse(request.message);
  const auto& assistant = request.assistant;
  // Whitespace-only input collapses to empty and gets a prompt instead of an empty reply.
  if (message.empty()) return Reply::success("I didn't catch a message there. What would you like to talk about?");

  const std::uint32_t h = fnv1a(message);
  const auto ws = words(message);
  const std::string l = lower(message);
  const Tone tone = assistant ? toneOf(assistant->personality) : Tone::Neutral;
  std::vector<std::string> parts;

  // Knowledge is ranked once here, two sentences at most, and only the general branch below uses
  // it.
  auto knowledge = assistant && assistant->context ? relevantKnowledge(*assistant->context, message, 2)
                                                   : std::vector<std::string>{};
  // Greetings are checked before thanks, so "hi, thanks" is answered as a greeting; a Formal tone
  // changes only the greeting word.
  if (isGreeting(ws)) {
    parts.push_back(tone == Tone::Formal ? "Good day." : "Hello!");
    parts.push_back(selfIntroduction(assistant));
    parts.push_back("What would you like to work on?");
  } else if (isThanks(ws)) {
    parts.push_back(tone == Tone::Playful ? "Any time, that's what I'm here for!" : "You're welcome!");
    if (tone != Tone::Concise) parts.push_back("Let me know if there's anything else I can help with.");
  } else if (asksIdentity(l)) {
    parts.push_back(selfIntroduction(assistant));
    if (assistant && assistant->personality && !assistant->personality->empty())
      parts.push_back("People describe me as " + uncapitalised(stripEndPunctuation(*assistant->personality)) + ".");
    parts.push_back("Ask me anything, or give me a task to work through.");
  } else if (asksKnowledge(l)) {
    auto all = assistant && assistant->context ? sentences(*assistant->context) : std::vector<std::string>{};
    if (all.empty()) {
      parts.push_back("I haven't been given any background knowledge yet. You can add some, and I'll read it "
                      "before every reply.");
    } else {
      std::string list = "Here's what I know:\n";
      for (std::size_t i = 0; i < all.size() && i < 5; ++i) list += "\n- " + all[i];
      parts.push_back(list);
    }
  } else {
    // Concise drops the role line and gets no opener, so nothing is added and the reply starts
    // with the knowledge or the body.
    std::string open = opener(tone, h);
    if (assistant && assistant->role && !assistant->role->empty() && tone != Tone::Concise)
      open += (open.empty() ? "" : " ") + std::string("As your ") +
              uncapitalised(stripEndPunctuation(*assistant->role)) + ", here's how I see it.";
    if (!open.empty()) parts.push_back(open);
    if (!knowledge.empty()) {
      std::string known = "From what I know: ";
      for (std::size_t i = 0; i < knowledge.size(); ++i) known += (i ? " " : "") + knowledge[i];
      parts.push_back(known);
    }
    Kind kind = classify(message);
    // A Fact question with matching knowledge is answered by the knowledge alone, in place of the
    // "can't look up facts" body.
    if (kind == Kind::Fact && !knowledge.empty())
      parts.push_back("That's what my notes say about it. Ask me to expand on any part.");
    else
      parts.push_back(body(kind, topicOf(message), keyTerms(message, 3), message));
    if (assistant && assistant->purpose && !assistant->purpose->empty() && tone != Tone::Concise)
      parts.push_back("(My focus: " + uncapitalised(stripEndPunctuation(*assistant->purpose)) + ".)");
  }
  std::string out;
  // Parts are separated by one blank line each.
  for (const auto& p : parts) out += (out.empty() ? "" : "\n\n") + p;
  return Reply::success(out);
}

}  // namespace quorvel::devbackend::functions
