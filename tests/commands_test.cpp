/*
 * Drives the window's commands against a fake set of controls and checks the text, messages,
 * selection and output width they leave there. A test puts input and a type into the fake, calls a
 * handler on the commands and reads the result back from the same fake, which is the only state
 * the two share. Tables of cases run through parameterized fixtures, most of them with the input
 * held in every way a text box may hold it. Failures are raised by a hook that runs just before
 * the output is written, so what a command did earlier can be told from what it never reached.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeControls.h"
#include "codec/UURIEncode.h"
#include "commands/FormCommands.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

enum class Type { kString, kUrl };

// The input whole, and cut into runs at every place, as a text box may hold it.
std::vector<std::vector<std::size_t>> RunCuts(std::size_t length) {
  // Starts with one empty list of cuts, which stands for the uncut input.
  std::vector<std::vector<std::size_t>> cuts = {{}};
  for (std::size_t i = 0; i <= length; ++i) {
    // j starts at i, so a pair may name the same place twice or lie at either end. An input of
    // length 1 gives {0,0}, {0,1} and {1,1} besides the uncut one, 4 holdings in all; the number
    // grows with the square of the length, so inputs in the tables should stay short.
    for (std::size_t j = i; j <= length; ++j) cuts.push_back({i, j});
  }
  return cuts;
}

class CommandsTest : public testing::Test {
 protected:
  // Sets both flags, so that exactly one type is selected, as with radio buttons. Tests that don't
  // call it rely on the fake starting with URL selected.
  void Select(Type type) {
    controls.string_selected = type == Type::kString;
    controls.url_selected = type == Type::kUrl;
  }

  // Runs check with input held every way a text box may hold it: in runs
  // cut at every place, in UTF-16 and in one byte a unit where it can be.
  template <typename Check>
  void ForEveryHolding(const std::u16string& input, const Check& check) {
    for (const bool latin1 : {false, true}) {
      for (const std::vector<std::size_t>& cuts : RunCuts(input.size())) {
        // Put back on every turn because a URL encode writes its prefix into the input; without
        // this the second turn would start from the first one's result, and the cuts were worked
        // out for the original length.
        controls.input = input;
        controls.input_cuts = cuts;
        controls.latin1_runs = latin1;
        check();
      }
    }
  }

  // Declared before the commands, which are constructed from it: members are initialized in the
  // order of declaration.
  FakeControls controls;
  FormCommands commands{controls};
};

TEST_F(CommandsTest, CreationSetsCaptionAndPrefix) {
  commands.FormCreate();
  EXPECT_EQ(controls.caption, u"Corvuna - Quenmark");
  EXPECT_EQ(controls.input, u"http://");
  EXPECT_EQ(controls.output, u"");
}

TEST_F(CommandsTest, EncodeAtStartLeavesThePrefixAlone) {
  commands.FormCreate();
  commands.btnEncodeClick();
  EXPECT_EQ(controls.input, u"http://");
  EXPECT_EQ(controls.output, u"http%3A%2F%2F");
}

// input_after is the input box after the command, and also the text whose encoding is expected in
// the output.
struct EncodeCase {
  Type type;
  std::u16string input;
  std::u16string input_after;
  const char* why;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.why; }

const EncodeCase kEncodeCases[] = {
    {Type::kUrl, u"example", u"http://example", "the typical request"},
    {Type::kUrl, u"http://abc", u"http://abc", "prefix already there"},
    {Type::kUrl, u"HTTP://abc", u"http://HTTP://abc", "the comparison is case-sensitive"},
    {Type::kUrl, u"https://abc", u"http://https://abc", "https is not the prefix"},
    {Type::kUrl, u"http:/", u"http://http:/", "shorter than the prefix"},
    {Type::kUrl, u" http://x", u"http:// http://x", "nothing is trimmed"},
    {Type::kUrl, u"a\r\nb", u"http://a\r\nb", "the prefix goes before the first line only"},
    {Type::kString, u"http://abc", u"http://abc", "String adds no prefix"},
    {Type::kString, u" ", u" ", "a blank is not empty"},
    {Type::kString, u"a\r\nb", u"a\r\nb", "line breaks are characters"},
    {Type::kString, u"caf\u00E9 \u00FF", u"caf\u00E9 \u00FF", "Latin-1 beyond ASCII"},
    {Type::kUrl, u"\u20AC \u00E9", u"http://\u20AC \u00E9", "beyond Latin-1"},
};

class EncodeCommandTest : public CommandsTest, public testing::WithParamInterface<EncodeCase> {};

TEST_P(EncodeCommandTest, EncodesWhatTheInputHoldsAfterThePrefixRule) {
  const EncodeCase& c = GetParam();
  Select(c.type);
  ForEveryHolding(c.input, [&] {
    commands.btnEncodeClick();
    EXPECT_EQ(controls.input, c.input_after) << c.why;
    // The expected text comes from the codec itself, so this checks which encoder ran and on which
    // text; the encodings as such have their own tests.
    EXPECT_EQ(controls.output,
              c.type == Type::kUrl ? URIEncode(c.input_after) : FormEncode(c.input_after))
        << c.why;
    EXPECT_TRUE(controls.output_latin1) << "an encoding is ASCII, held a byte a unit";
    EXPECT_TRUE(controls.messages.empty());
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeCommandTest, testing::ValuesIn(kEncodeCases));

TEST_F(CommandsTest, UrlEncodeTwiceAddsOnePrefix) {
  controls.input = u"a b";
  commands.btnEncodeClick();
  const std::u16string first = controls.output;
  // The second click finds the prefix that the first one wrote into the input, so it must add
  // nothing and give the same output.
  commands.btnEncodeClick();
  EXPECT_EQ(controls.input, u"http://a b");
  EXPECT_EQ(controls.output, first);
  EXPECT_EQ(first, u"http%3A%2F%2Fa%20b");
}

// A literal plus has to become %2B, or it could not be told from the plus that stands for a space.
TEST_F(CommandsTest, StringEncodeWritesSpacesAsPlus) {
  Select(Type::kString);
  controls.input = u"a b+c";
  commands.btnEncodeClick();
  EXPECT_EQ(controls.output, u"a+b%2Bc");
}

TEST_F(CommandsTest, EmptyInputDoesNothing) {
  for (const Type type : {Type::kString, Type::kUrl}) {
    Select(type);
    controls.output = u"kept";
    commands.btnEncodeClick();
    commands.btnDecodeClick();
    EXPECT_EQ(controls.input, u"");
    EXPECT_EQ(controls.output, u"kept");
    // Counts writes, since writing the same text again would not show in the output's value.
    EXPECT_EQ(controls.output_writes, 0);
    EXPECT_TRUE(controls.messages.empty());
  }
}

TEST_F(CommandsTest, NoTypeSelectedEncodesNothing) {
  // The String flag is off from the start, so clearing this one leaves neither type selected.
  controls.url_selected = false;
  controls.input = u"abc";
  commands.btnEncodeClick();
  EXPECT_EQ(controls.input, u"abc");
  EXPECT_EQ(controls.output_writes, 0);
}

// Decoding is not the inverse of the String encoding: the plus stays a plus, and only %20 gives a
// space.
TEST_F(CommandsTest, DecodeIgnoresTheTypeAndKeepsPlus) {
  for (const Type type : {Type::kString, Type::kUrl}) {
    Select(type);
    controls.input = u"a+b%20c%C3%A9";
    commands.btnDecodeClick();
    EXPECT_EQ(controls.input, u"a+b%20c%C3%A9");
    EXPECT_EQ(controls.output, u"a+b c\u00E9");
  }
}

struct DecodeWidthCase {
  std::u16string input;
  std::u16string output;
  // The edge lies between %C3%BF, which is U+00FF and still fits a byte, and %C4%80, which is
  // U+0100 and makes the whole decoding wide.
  bool output_latin1;
};

void PrintTo(const DecodeWidthCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

// A decoding is held in one byte a unit exactly when every unit of it is
// below U+0100, whichever width its input was held in.
const DecodeWidthCase kDecodeWidthCases[] = {
    {u"a%20b", u"a b", true},          {u"caf%C3%A9%C3%BF", u"caf\u00E9\u00FF", true},
    {u"\u00E9%41", u"\u00E9A", true},  {u"%E2%82%AC", u"\u20AC", false},
    {u"%C4%80", u"\u0100", false},     {u"abc%F0%9F%98%80", u"abc\U0001F600", false},
    {u"\u20AC%41", u"\u20ACA", false},
};

class DecodeWidthTest : public CommandsTest, public testing::WithParamInterface<DecodeWidthCase> {};

TEST_P(DecodeWidthTest, KeepsTheDecodingInOneByteAUnitWhereItCan) {
  const DecodeWidthCase& c = GetParam();
  ForEveryHolding(c.input, [&] {
    commands.btnDecodeClick();
    EXPECT_EQ(controls.output, c.output);
    EXPECT_EQ(controls.output_latin1, c.output_latin1);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeWidthTest, testing::ValuesIn(kDecodeWidthCases));

// Decode has no guard of its own: the exception passes through, and the output must not be touched
// before the whole input has decoded.
TEST_F(CommandsTest, DecodeErrorReachesTheCallerAndChangesNothing) {
  controls.input = u"%zz";
  controls.output = u"previous";
  EXPECT_THROW(commands.btnDecodeClick(), EConvertError);
  EXPECT_EQ(controls.input, u"%zz");
  EXPECT_EQ(controls.output, u"previous");
  EXPECT_TRUE(controls.messages.empty());
}

// The selection runs from the percent sign up to, but not including, to, in UTF-16 units. It
// covers the sign and the two units after it, or fewer where the input ends: "%4" gives 0 to 2,
// and "ok %2 then more" gives 3 to 6, blank included.
struct BadEscapeCase {
  std::u16string input;
  std::size_t from;
  std::size_t to;
  const char* why;
};

void PrintTo(const BadEscapeCase& c, std::ostream* os) { *os << c.why; }

const BadEscapeCase kBadEscapeCases[] = {
    {u"%", 0, 1, "a lone percent"},
    {u"abc%", 3, 4, "at the end"},
    {u"%4", 0, 2, "one digit"},
    {u"%zz", 0, 3, "no digits"},
    {u"%4g", 0, 3, "one digit and a letter"},
    {u"ok %2 then more", 3, 6, "a digit and a blank"},
    {u"%41 %", 4, 5, "after a good escape"},
    {u"\U0001F600%zz", 2, 5, "after a surrogate pair, counted in units"},
    {u"a\r\nb%x", 4, 6, "after CR LF"},
    {u"\u00E9\u00FF%x", 2, 4, "after Latin-1 letters, a unit each"},
};

class DecodeErrorShownTest : public CommandsTest,
                             public testing::WithParamInterface<BadEscapeCase> {};

TEST_P(DecodeErrorShownTest, SelectsTheMalformedEscape) {
  const BadEscapeCase& c = GetParam();
  ForEveryHolding(c.input, [&] {
    // Cleared on every turn, so that a selection left by the turn before cannot satisfy the check.
    controls.input_selection = {};
    // Caught by hand rather than with EXPECT_THROW, because the error itself is then handed to
    // DecodeErrorShown.
    try {
      commands.btnDecodeClick();
      ADD_FAILURE() << "no decode error";
    } catch (const EConvertError& error) {
      commands.DecodeErrorShown(error);
    }
    EXPECT_EQ(controls.input_selection, std::pair(c.from, c.to));
    EXPECT_EQ(controls.input, c.input);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeErrorShownTest, testing::ValuesIn(kBadEscapeCases));

// In "abc" place 1 holds no percent sign, place 9 is past the end, and the last error carries no
// place at all; each must leave the selection empty.
TEST_F(CommandsTest, ADecodeErrorThatNoLongerFitsTheInputSelectsNothing) {
  controls.input = u"abc";
  commands.DecodeErrorShown(
      EConvertError("String to be decoded contains invalid % escape sequence", 1));
  commands.DecodeErrorShown(
      EConvertError("String to be decoded contains invalid % escape sequence", 9));
  commands.DecodeErrorShown(
      EConvertError("String to be decoded contains invalid % escape sequence"));
  EXPECT_EQ(controls.input_selection, std::pair(std::size_t{0}, std::size_t{0}));
}

TEST_F(CommandsTest, UrlEncodeFailureIsShownWithThePrefixKept) {
  controls.input = u"abc";
  controls.output = u"previous";
  // Throws after the prefix has gone into the input but before the output changes, hence the
  // prefixed input and the old output below.
  controls.before_output_write = [] { throw std::bad_alloc(); };
  commands.btnEncodeClick();
  EXPECT_EQ(controls.input, u"http://abc");
  EXPECT_EQ(controls.output, u"previous");
  ASSERT_EQ(controls.messages.size(), 1u);
  EXPECT_EQ(controls.messages[0], u"Please ensure a full URL is entered: Out of memory");
}

TEST_F(CommandsTest, UrlEncodeGuardShowsTheFailuresOwnMessage) {
  controls.input = u"http://abc";
  controls.before_output_write = [] { throw Exception("Disk on fire"); };
  commands.btnEncodeClick();
  ASSERT_EQ(controls.messages.size(), 1u);
  EXPECT_EQ(controls.messages[0], u"Please ensure a full URL is entered: Disk on fire");
}

// An int is neither an Exception nor a standard exception, so the guard must let it through
// without a message.
TEST_F(CommandsTest, UrlEncodeGuardLetsOtherKindsOfFailurePass) {
  controls.input = u"abc";
  controls.before_output_write = [] { throw 42; };
  EXPECT_THROW(commands.btnEncodeClick(), int);
  EXPECT_TRUE(controls.messages.empty());
}

// The String type has no such guard: the same failure reaches the caller and no message is shown.
TEST_F(CommandsTest, StringEncodeFailureReachesTheCaller) {
  Select(Type::kString);
  controls.input = u"abc";
  controls.output = u"previous";
  controls.before_output_write = [] { throw std::bad_alloc(); };
  EXPECT_THROW(commands.btnEncodeClick(), std::bad_alloc);
  EXPECT_EQ(controls.output, u"previous");
  EXPECT_TRUE(controls.messages.empty());
}

struct TypeSwitchCase {
  Type selected;
  std::u16string input;
  std::u16string input_after;
};

void PrintTo(const TypeSwitchCase& c, std::ostream* os) {
  *os << (c.selected == Type::kString ? "String" : "URL") << " selected with "
      << testing::PrintToString(c.input);
}

// Only an input that is exactly the prefix is cleared for String, and only an empty one is filled
// for URL. A trailing blank or other letter case counts as the user's own text and stays.
const TypeSwitchCase kTypeSwitchCases[] = {
    {Type::kString, u"http://", u""},
    {Type::kString, u"http://x", u"http://x"},
    {Type::kString, u"http:// ", u"http:// "},
    {Type::kString, u"HTTP://", u"HTTP://"},
    {Type::kString, u"", u""},
    {Type::kUrl, u"", u"http://"},
    {Type::kUrl, u"abc", u"abc"},
    {Type::kUrl, u"http://", u"http://"},
};

class TypeSwitchTest : public CommandsTest, public testing::WithParamInterface<TypeSwitchCase> {};

// The deselected button's handler runs first and must do nothing.
TEST_P(TypeSwitchTest, BothHandlersRunInOrder) {
  const TypeSwitchCase& c = GetParam();
  // The new selection is in place before either handler runs, so each can tell from it whether its
  // own button was the one selected.
  Select(c.selected);
  controls.input = c.input;
  if (c.selected == Type::kString) {
    commands.RadioButton2Change();
    commands.RadioButton1Change();
  } else {
    commands.RadioButton1Change();
    commands.RadioButton2Change();
  }
  EXPECT_EQ(controls.input, c.input_after);
  EXPECT_EQ(controls.output_writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeSwitchTest, testing::ValuesIn(kTypeSwitchCases));

}  // namespace
}  // namespace corvuna
