/*
 * Tests the built-in responder end to end through respond, and rewriteDraft directly. The tests
 * cover prompt rewriting, persona-shaped chat replies with their knowledge, repeatability, concise
 * tone, fact handling and task results. Requests are brace lists of message, optional persona and,
 * for tasks, a true flag.
 */
#include "functions/builtin_responder.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::functions {
namespace {

// The client's rewriting instruction, word for word, around a draft.
std::string instruction(const std::string& draft) {
  // The opening sentence and both markers must match rewriteDraft's constants byte for byte, or
  // the message is answered as chat instead of rewritten.
  return "You are a prompt-rewriting tool, not an assistant answering a question. Your ONLY job is to rewrite the "
         "draft below into a clearer, more detailed, well-structured prompt \xE2\x80\x94 sharpening the same request, "
         "not fulfilling it. Do NOT answer it, respond to it, solve it, or add suggestions/opinions about its "
         "content. Output ONLY the rewritten prompt text itself \xE2\x80\x94 no preamble, no quotation marks, no "
         "explanation, no answer.\n\nDraft to rewrite:\n\"\"\"\n" +
         draft + "\n\"\"\"";
}

// A warm persona whose last field is the knowledge text. Of its sentences, only the first shares a
// term ("lentils") with the cooking question below.
Persona chef() {
  return Persona{"Chef Remy",
                 "Kitchen mentor",
                 "Warm and encouraging",
                 "Help home cooks plan weeknight dinners",
                 "Cooking",
                 "Our pantry always has rice, lentils and tinned tomatoes. The family is vegetarian. "
                 "Dinner must be ready in 30 minutes on weekdays. Nobody likes coriander."};
}

TEST(BuiltinResponder, RewritesTheDraftInsteadOfAnsweringIt) {
  BuiltinResponder responder;
  struct Case {
    const char* draft;
    const char* startsWith;
  } cases[] = {
      {"how do i make pasta", "Explain step by step how to make pasta."},
      {"what is a mortgage?", "Explain what a mortgage is."},
      {"can you write an email to my landlord about the broken heater", "Write an email to my landlord"},
      {"give me   names for a cat", "Give me names for a cat."},
      {"Is python faster than go?", "Is python faster than go?"},
  };
  for (const auto& c : cases) {
    auto reply = responder.respond({instruction(c.draft), std::nullopt});
    ASSERT_TRUE(reply.ok);
    // rfind from position 0 acts as a starts-with test.
    EXPECT_EQ(reply.text.rfind(c.startsWith, 0), 0u) << reply.text;
    // A rewrite is one plain prompt: no quotes around it, longer than the draft.
    EXPECT_NE(reply.text.front(), '"');
    // The added detail and closing sentences make any rewrite well over 40 characters longer than
    // its draft.
    EXPECT_GT(reply.text.size(), std::string(c.draft).size() + 40);
    EXPECT_EQ(reply.text.find("Here's"), std::string::npos) << reply.text;
  }
  // An empty draft is still recognised as a rewrite and yields an empty reply.
  EXPECT_EQ(responder.respond({instruction(""), std::nullopt}).text, "");
  // The draft may itself contain the closing marker's quotes.
  EXPECT_EQ(rewriteDraft(instruction("say \"\"\"hi\"\"\" twice")), "say \"\"\"hi\"\"\" twice");
  // Without the opening sentence, the markers alone do not make a rewrite.
  EXPECT_FALSE(rewriteDraft("Draft to rewrite:\n\"\"\"\nx\n\"\"\"").has_value());
}

TEST(BuiltinResponder, AnswersAsTheAssistantWithItsKnowledge) {
  BuiltinResponder responder;
  auto reply = responder.respond({"What can I cook tonight with lentils?", chef()});
  ASSERT_TRUE(reply.ok);
  // "Warm and encouraging" gives the Warm tone, whose opener is one of two, chosen by the message
  // hash.
  EXPECT_TRUE(reply.text.starts_with("Happy to help") || reply.text.starts_with("Love this")) << reply.text;
  EXPECT_NE(reply.text.find("kitchen mentor"), std::string::npos) << reply.text;
  EXPECT_NE(reply.text.find("rice, lentils and tinned tomatoes"), std::string::npos) << reply.text;
  EXPECT_NE(reply.text.find("weeknight dinners"), std::string::npos) << reply.text;
  // The coriander sentence shares no term with the question, so it scores zero.
  EXPECT_EQ(reply.text.find("coriander"), std::string::npos) << "unrelated knowledge stays out";

  auto hello = responder.respond({"hello!", chef()});
  EXPECT_NE(hello.text.find("I'm Chef Remy, your kitchen mentor."), std::string::npos) << hello.text;

  // "what do you know" routes to the knowledge listing, which shows up to five sentences; the
  // fourth holds coriander.
  auto known = responder.respond({"What do you know about us?", chef()});
  EXPECT_NE(known.text.find("Nobody likes coriander."), std::string::npos) << known.text;

  // A persona with no knowledge has no sentences to list and says so.
  Persona blank{"Blank", {}, {}, {}, {}, {}};
  auto none = responder.respond({"what do you know", blank});
  EXPECT_NE(none.text.find("haven't been given any background"), std::string::npos) << none.text;
}

TEST(BuiltinResponder, IsDeterministicAndShapedByTheMessage) {
  BuiltinResponder responder;
  auto a = responder.respond({"Give me ideas for a team offsite", std::nullopt});
  auto b = responder.respond({"Give me ideas for a team offsite", std::nullopt});
  // With no randomness, equal messages give equal text.
  EXPECT_EQ(a.text, b.text);
  EXPECT_NE(a.text.find("ideas for a team offsite"), std::string::npos) << a.text;
  EXPECT_NE(a.text.find("1. "), std::string::npos);

  // "python" and "script" make this a Code request.
  auto code = responder.respond({"my python script throws a KeyError", std::nullopt});
  EXPECT_NE(code.text.find("exact error message"), std::string::npos) << code.text;

  // Whitespace-only input collapses to nothing and still gets a non-empty prompt.
  auto empty = responder.respond({"   \n ", std::nullopt});
  EXPECT_TRUE(empty.ok);
  EXPECT_FALSE(empty.text.empty());

  Persona terse{"Bolt", "Analyst", "Concise and direct", "Answer quickly", {}, {}};
  auto short_reply = responder.respond({"compare renting vs buying", terse});
  // No opener and no closing lines for a concise personality.
  EXPECT_EQ(short_reply.text.rfind("To choose well here", 0), 0u) << short_reply.text;
  EXPECT_EQ(short_reply.text.find("My focus"), std::string::npos) << short_reply.text;

  // Facts aren't made up offline, unless the knowledge holds them.
  auto fact = responder.respond({"What is the capital of Peru?", std::nullopt});
  EXPECT_NE(fact.text.find("can't look up facts"), std::string::npos) << fact.text;
  // The message terms "capital" and "peru" match the first sentence, so it is quoted, and the fact
  // body gives way to the notes line.
  Persona atlas{"Atlas", {}, {}, {}, {}, "The capital of Peru is Lima. Trains are preferred."};
  auto known = responder.respond({"What is the capital of Peru?", atlas});
  EXPECT_NE(known.text.find("The capital of Peru is Lima."), std::string::npos) << known.text;
  EXPECT_EQ(known.text.find("can't look up"), std::string::npos) << known.text;
}

TEST(BuiltinResponder, GivesATaskAResultRatherThanAChatReply) {
  BuiltinResponder responder;
  // The third field marks a task; the Writing template takes the subject after "about".
  auto draft = responder.respond({"Write a note to the team about the launch", std::nullopt, true});
  EXPECT_NE(draft.text.find("Worked on \"Write a note to the team about the launch\"."), std::string::npos)
      << draft.text;
  EXPECT_NE(draft.text.find("A quick note about the launch."), std::string::npos) << draft.text;
  // "groceries" matches the knowledge sentence exactly, so it is listed under the notes.
  auto budget = responder.respond({"Check the monthly budget for groceries",
                                   Persona{"Ledger", {}, {}, {}, {}, "Groceries should stay under 600 euros."}, true});
  EXPECT_EQ(budget.text.rfind("Ledger worked on", 0), 0u) << budget.text;
  EXPECT_NE(budget.text.find("- Groceries should stay under 600 euros."), std::string::npos) << budget.text;
}

}  // namespace
}  // namespace quorvel::devbackend::functions
