// tonvert-render's command line: the settings good command lines give, and what is wrong with bad
// ones.
#include "tonvert-render/render_settings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "native_arguments.h"

namespace tonvert {
namespace {

// The settings a good command line gives, each member spelled out.
struct expected_settings {
    // The paths are those most rows below use. The other members are the defaults the parser has
    // to supply by itself: the row holding only "in.mym" and "out.wav" is paired with {}, so a
    // default changed in the parser must change here too.
    std::string source = "in.mym";
    std::string destination = "out.wav";
    render_chip chip = render_chip::ay;
    double clock = 1773400;
    std::uint32_t sample_rate = 44100;
    render_stereo stereo = render_stereo::abc;
    double frame_rate = 50;
};

// Starts from the defaults and changes the chip alone, so that a table row can state its one
// difference inline.
expected_settings with_chip(render_chip chip) {
    expected_settings s;
    s.chip = chip;
    return s;
}

TEST(render_settings, good_command_lines_give_their_settings) {
    struct good_case {
        std::vector<std::string> arguments;
        expected_settings settings;
    };
    // Expected by two rows that spell the same settings differently: one gives each value as its
    // own argument, after both paths, and the other joins it with '=' and puts options before and
    // between the paths. "2000000" and "2e6" must give the same clock.
    expected_settings everything;
    everything.chip = render_chip::ym;
    everything.clock = 2000000;
    everything.sample_rate = 48000;
    everything.stereo = render_stereo::mono;
    everything.frame_rate = 60;
    expected_settings ends;  // every range's ends
    ends.clock = 8000000;
    ends.sample_rate = 8000;
    ends.frame_rate = 1000;
    // The opposite end of each range from `ends`. The two rows together show that the limits
    // themselves are accepted: 100000 to 8000000 for the clock, 8000 to 192000 for the sample rate
    // and 1 to 1000 for the frame rate.
    expected_settings other_ends;
    other_ends.clock = 100000;
    other_ends.sample_rate = 192000;
    other_ends.frame_rate = 1;
    expected_settings acb;
    acb.stereo = render_stereo::acb;
    acb.clock = 1750000;
    acb.frame_rate = 50.08;
    // After a bare "--" each argument is a path even if it starts with a dash, so "--rate" here is
    // the destination and not an option lacking its value.
    expected_settings dashed;
    dashed.source = "-in.mym";
    dashed.destination = "--rate";
    // A lone "-" counts as a path, not as an unknown option, and reaches the settings unchanged.
    expected_settings stdin_like;
    stdin_like.source = "-";
    // The lists hold no program name; the parser is given only what follows it. An option given
    // twice is no fault and the last one wins: "--chip ay --chip ym" gives ym.
    const good_case cases[] = {
        {{"in.mym", "out.wav"}, {}},  // the defaults
        {{"in.mym", "out.wav", "--chip", "ym", "--clock", "2000000", "--rate", "48000", "--stereo",
          "mono", "--frame-rate", "60"},
         everything},
        {{"--chip=ym", "in.mym", "--clock=2e6", "out.wav", "--rate=48000", "--stereo=mono",
          "--frame-rate=60"},
         everything},
        {{"in.mym", "out.wav", "--clock", "8000000", "--rate", "8000", "--frame-rate", "1000"},
         ends},
        {{"in.mym", "out.wav", "--clock", "1e5", "--rate", "192000", "--frame-rate", "1.0"},
         other_ends},
        {{"in.mym", "out.wav", "--stereo", "acb", "--clock", "1.75e6", "--frame-rate", "50.08"},
         acb},
        {{"in.mym", "out.wav", "--chip", "ay", "--chip", "ym"}, with_chip(render_chip::ym)},
        {{"--", "-in.mym", "--rate"}, dashed},
        {{"-", "out.wav"}, stdin_like},
    };
    for (const good_case& c : cases) {
        // Lives until the end of the pass, so any pointer into the arguments that the parser hands
        // back is still valid when the checks read it.
        native_arguments arguments(c.arguments);
        render_settings settings;
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        parsed_command_line parsed = parse_render_settings(static_cast<int>(c.arguments.size()),
                                                           arguments.pointers.data(), settings);
        // Asserted, not just expected, since the settings mean something only once the line has
        // been accepted. A failure here ends the whole test, so later rows are not tried.
        ASSERT_EQ(parsed.request, render_request::render);
        EXPECT_EQ(native_string(settings.source_path), native(c.settings.source));
        EXPECT_EQ(native_string(settings.destination_path), native(c.settings.destination));
        EXPECT_EQ(settings.chip, c.settings.chip);
        // Doubles are compared exactly, with no tolerance: the text "1.75e6", or "50.08" for the
        // frame rate, must give the very double the compiler makes of the literal.
        EXPECT_EQ(settings.clock, c.settings.clock);
        EXPECT_EQ(settings.sample_rate, c.settings.sample_rate);
        EXPECT_EQ(settings.stereo, c.settings.stereo);
        EXPECT_EQ(settings.frame_rate, c.settings.frame_rate);
    }
}

TEST(render_settings, bad_command_lines_say_what_is_wrong_and_where) {
    struct bad_case {
        std::vector<std::string> arguments;
        render_request request;
        // Null for a wrong number of operands, where no single argument is to blame; the loop then
        // checks no name.
        const char* argument;  // the argument, or the option, named as at fault
        // Null means that the value is not checked. An empty string is a real expectation:
        // "--chip=" has a value, and it is empty.
        const char* value;     // the value named as at fault
    };
    // Several rows sit just outside a limit, such as 99999.9 and 8000000.5 for the clock or 7999
    // and 192001 for the sample rate. Others fix the spelling: option names cannot be shortened
    // ("--rat"), chip names are case-sensitive ("AY"), and a number must fill its whole argument,
    // without blanks or units. The sample rate takes digits only, so "44100.0" fails although a
    // frame rate of "1.0" is good. The twenty nines do not fit in 64 bits and must be refused, not
    // wrapped round.
    const bad_case cases[] = {
        {{}, render_request::operand_count, nullptr, nullptr},
        {{"in.mym"}, render_request::operand_count, nullptr, nullptr},
        {{"in.mym", "out.wav", "more.wav"}, render_request::operand_count, nullptr, nullptr},
        {{"in.mym", "--chip", "ym"}, render_request::operand_count, nullptr, nullptr},
        {{"in.mym", "out.wav", "--loud"}, render_request::unknown_option, "--loud", nullptr},
        {{"in.mym", "out.wav", "-r", "48000"}, render_request::unknown_option, "-r", nullptr},
        {{"in.mym", "out.wav", "--rat", "48000"}, render_request::unknown_option, "--rat", nullptr},
        {{"in.mym", "out.wav", "--rates=1"}, render_request::unknown_option, "--rates=1", nullptr},
        {{"in.mym", "out.wav", "--helpme"}, render_request::unknown_option, "--helpme", nullptr},
        {{"in.mym", "out.wav", "--help=yes"},
         render_request::unwanted_value,
         "--help=yes",
         nullptr},
        {{"in.mym", "out.wav", "--rate"}, render_request::missing_value, "--rate", nullptr},
        {{"in.mym", "out.wav", "--chip", "sid"}, render_request::bad_value, "--chip", "sid"},
        {{"in.mym", "out.wav", "--chip=AY"}, render_request::bad_value, "--chip", "AY"},
        {{"in.mym", "out.wav", "--chip="}, render_request::bad_value, "--chip", ""},
        {{"in.mym", "out.wav", "--stereo", "cba"}, render_request::bad_value, "--stereo", "cba"},
        {{"in.mym", "out.wav", "--clock", "99999.9"},
         render_request::bad_value,
         "--clock",
         "99999.9"},
        {{"in.mym", "out.wav", "--clock", "8000000.5"},
         render_request::bad_value,
         "--clock",
         "8000000.5"},
        {{"in.mym", "out.wav", "--clock", "inf"}, render_request::bad_value, "--clock", "inf"},
        {{"in.mym", "out.wav", "--clock", "nan"}, render_request::bad_value, "--clock", "nan"},
        {{"in.mym", "out.wav", "--clock", "2MHz"}, render_request::bad_value, "--clock", "2MHz"},
        {{"in.mym", "out.wav", "--clock", " 2e6"}, render_request::bad_value, "--clock", " 2e6"},
        {{"in.mym", "out.wav", "--clock", ""}, render_request::bad_value, "--clock", ""},
        {{"in.mym", "out.wav", "--rate", "44100.0"},
         render_request::bad_value,
         "--rate",
         "44100.0"},
        {{"in.mym", "out.wav", "--rate", "+44100"}, render_request::bad_value, "--rate", "+44100"},
        {{"in.mym", "out.wav", "--rate", "7999"}, render_request::bad_value, "--rate", "7999"},
        {{"in.mym", "out.wav", "--rate", "192001"}, render_request::bad_value, "--rate", "192001"},
        {{"in.mym", "out.wav", "--rate", "99999999999999999999"},
         render_request::bad_value,
         "--rate",
         "99999999999999999999"},
        {{"in.mym", "out.wav", "--frame-rate", "0.5"},
         render_request::bad_value,
         "--frame-rate",
         "0.5"},
        {{"in.mym", "out.wav", "--frame-rate", "1001"},
         render_request::bad_value,
         "--frame-rate",
         "1001"},
        {{"in.mym", "out.wav", "--frame-rate", "50 Hz"},
         render_request::bad_value,
         "--frame-rate",
         "50 Hz"},
        // The first fault found is the one reported.
        {{"--rate", "1", "--chip", "x", "in.mym"}, render_request::bad_value, "--rate", "1"},
    };
    for (const bad_case& c : cases) {
        native_arguments arguments(c.arguments);
        render_settings settings;
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        parsed_command_line parsed = parse_render_settings(static_cast<int>(c.arguments.size()),
                                                           arguments.pointers.data(), settings);
        EXPECT_EQ(parsed.request, c.request);
        // These two requests name the option without its value, so "--chip=AY" is reported as
        // option "--chip" and value "AY". Unknown options and unwanted values are reported as the
        // whole argument, as in "--rates=1" or "--help=yes".
        bool names_an_option =
            c.request == render_request::missing_value || c.request == render_request::bad_value;
        if (names_an_option) {
            ASSERT_NE(parsed.option, nullptr);
            EXPECT_STREQ(parsed.option, c.argument);
        } else if (c.argument != nullptr) {
            // Stops the test before a null could reach native_string.
            ASSERT_NE(parsed.argument, nullptr);
            EXPECT_EQ(native_string(parsed.argument), native(c.argument));
        }
        if (c.value != nullptr) {
            ASSERT_NE(parsed.value, nullptr);
            EXPECT_EQ(native_string(parsed.value), native(c.value));
        }
    }
}

// Arguments are judged from left to right, and the first request or fault settles the answer.
// Nothing after --help is judged, neither "--loud" nor "--rate 1", and the missing paths are not
// counted as a fault.
TEST(render_settings, help_and_version_are_answered_whatever_else_the_line_holds) {
    const std::vector<std::string> lines[] = {{"--help"},
                                              {"in.mym", "--help"},
                                              {"--help", "--version"},
                                              {"--help", "--loud"},
                                              {"--rate", "48000", "--help", "--rate", "1"}};
    for (const std::vector<std::string>& line : lines) {
        native_arguments arguments(line);
        render_settings settings;
        EXPECT_EQ(parse_render_settings(static_cast<int>(line.size()), arguments.pointers.data(),
                                        settings)
                      .request,
                  render_request::help)
            << line.size();
    }
    // The reverse of the "--help --version" row above: whichever comes first is answered. From
    // here on the counts are written by hand and must match the lists.
    native_arguments version({"--version", "--help"});
    // Shared by the remaining calls, which look only at the request and never at the settings.
    render_settings settings;
    EXPECT_EQ(parse_render_settings(2, version.pointers.data(), settings).request,
              render_request::version);
    // An option's fault before --help comes first, as it is read first.
    native_arguments bad_first({"--rate", "1", "--help"});
    EXPECT_EQ(parse_render_settings(3, bad_first.pointers.data(), settings).request,
              render_request::bad_value);
    // --help as an option's value is that value.
    native_arguments as_value({"in.mym", "out.wav", "--chip", "--help"});
    EXPECT_EQ(parse_render_settings(4, as_value.pointers.data(), settings).request,
              render_request::bad_value);
}

}  // namespace
}  // namespace tonvert
