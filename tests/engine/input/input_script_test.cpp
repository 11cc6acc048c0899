// Reading input timelines: the accepted format and the lines it rejects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/input/input.h"

namespace engine {
namespace {

// Feeds timeline text to InputScript::parse and files to InputScript::load, then compares the
// resulting events, or the error string, with exact expectations. Accepted scripts are checked by
// event index, so the order and line count of the text matter as much as its content. Faulty lines
// go through a parameterised suite that plants one bad line in an otherwise good script. The later
// tests cover state that spans lines: sections opened by after_scene, fingers that are down, and
// scene indices checked after parsing by checkScenes.
constexpr const char* EXAMPLE = R"(# seconds  event        arguments
0.50       key_down     Tab
0.55       key_up       Tab
1.00       pointer_down left
1.10       pointer_to   400 300
1.20       pointer_move 12 -3.5     # dx dy in pixels: feeds Mouse X / Mouse Y
1.30       pointer_up   left
2.00       touch_begin  0 400 300   # finger id, x, y
2.10       touch_move   0 430 300
2.20       touch_end    0
3.00       button_down  PauseGame
3.05       button_up    PauseGame
4.00       click        "Start"     # a pointer click on the active button
5.00       type         "NickName" "Ann Lee"
5.00       click        "say \"hi\" #1"
)";

TEST(InputScriptParse, ReadsEveryEventWithItsArguments) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::parse(EXAMPLE, "example.txt", script, error)) << error;
  // The header comment yields no event, so 15 lines give 14 events and event i comes from line i +
  // 2. The check is an ASSERT because the indexing below would run past the end of a shorter
  // vector.
  ASSERT_EQ(script.events.size(), 14u);
  using Kind = ScriptEvent::Kind;
  const auto& e = script.events;
  EXPECT_EQ(e[0].kind, Kind::KeyDown);
  EXPECT_EQ(e[0].key, Key::Tab);
  EXPECT_DOUBLE_EQ(e[0].time, 0.5);
  EXPECT_EQ(e[0].line, 2);
  EXPECT_EQ(e[2].kind, Kind::PointerDown);
  EXPECT_EQ(e[2].pointer, PointerButton::Primary);
  EXPECT_EQ(e[3].kind, Kind::PointerTo);
  // The same value field holds an absolute position for pointer_to and a displacement for
  // pointer_move; kind tells which of the two it is.
  EXPECT_EQ(e[3].value, glm::vec2(400.0f, 300.0f));
  EXPECT_EQ(e[4].kind, Kind::PointerMove);
  EXPECT_EQ(e[4].value, glm::vec2(12.0f, -3.5f));
  EXPECT_EQ(e[7].kind, Kind::TouchMove);
  EXPECT_EQ(e[7].touchId, 0);
  EXPECT_EQ(e[7].value, glm::vec2(430.0f, 300.0f));
  EXPECT_EQ(e[8].kind, Kind::TouchEnd);
  EXPECT_EQ(e[9].kind, Kind::ButtonDown);
  // The script spells the button by its name, PauseGame, while the event stores the enum value.
  EXPECT_EQ(e[9].button, NamedButton::Pause);
  EXPECT_EQ(e[11].kind, Kind::Click);
  EXPECT_EQ(e[11].target, "Start");
  EXPECT_EQ(e[12].kind, Kind::Type);
  EXPECT_EQ(e[12].target, "NickName");
  EXPECT_EQ(e[12].text, "Ann Lee");
  // EXAMPLE is a raw string, so its backslashes really reach the parser. They must be dropped from
  // the target, and the '#' inside the quotes must not start a comment.
  EXPECT_EQ(e[13].target, "say \"hi\" #1") << "escapes and '#' inside quotes";
  EXPECT_EQ(e[13].line, 15);
}

TEST(InputScriptParse, AcceptsEmptyFilesCrLfAndBareWords) {
  InputScript script;
  std::string error;
  // Empty text is a valid script with no events, not an error.
  ASSERT_TRUE(InputScript::parse("", "empty.txt", script, error)) << error;
  EXPECT_TRUE(script.events.empty());
  ASSERT_TRUE(InputScript::parse("\r\n0 key_down space\r\n0 click Start\r\n", "crlf.txt", script,
                                 error))
      << error;
  ASSERT_EQ(script.events.size(), 2u);
  EXPECT_EQ(script.events[0].key, Key::Space);
  EXPECT_EQ(script.events[1].target, "Start");
  EXPECT_EQ(script.events[1].line, 3);
}

// One rejected line with the part of the message that identifies its fault. The text is matched as
// a substring, so a case may give just the telling words.
struct BadLine {
  const char* line;
  const char* what;  // must appear in the message
};

class InputScriptRejects : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptRejects, NamesTheFileTheLineAndTheFault) {
  const BadLine bad = GetParam();
  const std::string text = std::string("0.5 key_down Tab\n# a comment\n") + bad.line + "\n1.5 key_up Tab\n";
  InputScript script;
  // A sentinel: it survives only if a failed parse doesn't write this field of the caller's
  // script.
  script.fileName = "untouched";
  std::string error;
  EXPECT_FALSE(InputScript::parse(text, "timeline.txt", script, error));
  // rfind with position 0 can match only at the start, so this is a starts-with test for the file
  // name and line.
  EXPECT_EQ(error.rfind("timeline.txt:3: ", 0), 0u) << error;
  EXPECT_NE(error.find(bad.what), std::string::npos) << error;
  EXPECT_EQ(script.fileName, "untouched") << "the output is left alone on error";
}

// Some cases sit close to accepted input. Quoting is refused for an event name and for a scene
// index, though a widget name may be quoted. "inf" and "nan" are refused although they can be read
// as floating-point values. Finger ids must be whole and not negative, and "selectbutton" fails
// because button names, unlike key names, are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptRejects,
    ::testing::Values(
        BadLine{"1.0 jump", "unknown event \"jump\""},
        BadLine{"1.0 \"key_down\" Tab", "unknown event"},
        BadLine{"1.0", "missing event"},
        BadLine{"abc key_down Tab", "bad time \"abc\""},
        BadLine{"-1 key_down Tab", "bad time \"-1\""},
        BadLine{"inf key_down Tab", "bad time"},
        BadLine{"0.25 key_up Tab", "before the previous event"},
        BadLine{"1.0 key_down", "key_down takes 1 argument"},
        BadLine{"1.0 key_down Tab Space", "got 2"},
        BadLine{"1.0 key_down Foo", "unknown key \"Foo\""},
        BadLine{"1.0 pointer_down up", "unknown pointer button \"up\""},
        BadLine{"1.0 pointer_move 12", "pointer_move takes 2 arguments"},
        BadLine{"1.0 pointer_move 12 x", "bad number \"x\""},
        BadLine{"1.0 pointer_move 12 nan", "bad number \"nan\""},
        BadLine{"1.0 pointer_to 1.5.2 3", "bad number \"1.5.2\""},
        BadLine{"1.0 touch_begin -1 1 2", "bad finger id \"-1\""},
        BadLine{"1.0 touch_begin 0.5 1 2", "bad finger id"},
        BadLine{"1.0 touch_move 7 1 2", "touch 7 was not begun"},
        BadLine{"1.0 touch_end 7", "touch 7 was not begun"},
        BadLine{"1.0 button_down Jump", "unknown button \"Jump\""},
        BadLine{"1.0 button_up selectbutton", "unknown button"},
        BadLine{"1.0 click \"Start", "unterminated quote"},
        BadLine{"1.0 click", "click takes 1 argument"},
        BadLine{"1.0 click \"\"", "empty widget name"},
        BadLine{"1.0 type \"NickName\"", "type takes 2 arguments"},
        BadLine{"after_scene", "after_scene takes one scene index"},
        BadLine{"after_scene -2", "after_scene takes one scene index"},
        BadLine{"after_scene two", "after_scene takes one scene index"},
        BadLine{"after_scene 2 3", "after_scene takes one scene index"},
        BadLine{"after_scene \"2\"", "after_scene takes one scene index"}));

TEST(InputScriptParse, AfterSceneStartsASectionWhoseTimesStartAgain) {
  InputScript script;
  std::string error;
  // The time drops from 0.5 to 0.25 across after_scene, which would be an error within one
  // section. The after_scene lines produce no event of their own, so six lines give four events.
  ASSERT_TRUE(InputScript::parse("0.5 click \"Hole 1\"\n"
                                 "after_scene 2   # the hole\n"
                                 "0.25 key_down A\n"
                                 "0.25 key_up A\n"
                                 "after_scene 0\n"
                                 "0.1 click \"Shop\"\n",
                                 "walk.txt", script, error))
      << error;
  ASSERT_EQ(script.events.size(), 4u);
  // Section 0 is whatever precedes the first after_scene, and its events carry -1 as their scene.
  // Sections are numbered by position rather than by scene: section 1 waits for scene 2, and
  // section 2 for scene 0.
  const int sections[] = {0, 1, 1, 2};
  const int scenes[] = {-1, 2, 2, 0};
  const double times[] = {0.5, 0.25, 0.25, 0.1};
  const int lines[] = {1, 3, 4, 6};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.events[i].section, sections[i]);
    EXPECT_EQ(script.events[i].afterScene, scenes[i]);
    EXPECT_DOUBLE_EQ(script.events[i].time, times[i]);
    EXPECT_EQ(script.events[i].line, lines[i]);
  }
}

TEST(InputScriptParse, TracksFingersAcrossLines) {
  InputScript script;
  std::string error;
  // The parser remembers which fingers are down, so a second begin for finger 1 fails on the line
  // that repeats it.
  EXPECT_FALSE(InputScript::parse("0 touch_begin 1 0 0\n1 touch_begin 1 5 5\n", "t.txt", script, error));
  EXPECT_EQ(error, "t.txt:2: touch 1 is already down");
  // touch_end forgets the finger, so a later move is treated like one for a finger that never
  // landed.
  EXPECT_FALSE(InputScript::parse("0 touch_begin 1 0 0\n1 touch_end 1\n2 touch_move 1 3 3\n", "t.txt",
                                  script, error));
  EXPECT_EQ(error, "t.txt:3: touch 1 was not begun");
  // An id can be used again once its finger has been lifted.
  EXPECT_TRUE(InputScript::parse("0 touch_begin 1 0 0\n1 touch_end 1\n2 touch_begin 1 3 3\n", "t.txt",
                                 script, error))
      << error;
}

TEST(InputScriptLoad, ReadsAFileAndNamesItInErrors) {
  const std::filesystem::path dir = std::filesystem::path(PUTT_BINARY_DIR) / "input_script_test";
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.txt").string();
  const std::string bad = (dir / "bad.txt").string();
  // The temporary stream closes at the end of the statement, so the content is on disk before load
  // opens the file.
  std::ofstream(good) << "0.1 key_down Tab\n0.2 key_up Tab\n";
  std::ofstream(bad) << "0.1 key_down Tab\n0.2 key_up\n";

  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::load(good, script, error)) << error;
  EXPECT_EQ(script.events.size(), 2u);
  // The script keeps the path exactly as given to load, and errors begin with that same path.
  EXPECT_EQ(script.fileName, good);

  EXPECT_FALSE(InputScript::load(bad, script, error));
  EXPECT_EQ(error.rfind(bad + ":2: key_up takes 1 argument", 0), 0u) << error;

  const std::string missing = (dir / "missing.txt").string();
  EXPECT_FALSE(InputScript::load(missing, script, error));
  EXPECT_EQ(error, missing + ": cannot open the input script");
}

TEST(InputScriptLoad, RefusesWhatIsNotARegularFileOfAReasonableSize) {
  const std::filesystem::path dir = std::filesystem::path(PUTT_BINARY_DIR) / "input_script_limits";
  std::filesystem::create_directories(dir);
  // A sparse file just over the cap: no disk is spent on it, and it must not be read.
  const std::filesystem::path huge = dir / "huge.txt";
  std::ofstream(huge) << "0.1 key_down Tab\n";
  // Growing the file to one byte past the cap tests the limit at its edge.
  std::filesystem::resize_file(huge, InputScript::MAX_FILE_BYTES + 1);
  struct Case {
    std::string path;
    std::string message;
  };
  // A directory and a device have no useful size to check, and /dev/zero would supply bytes
  // without end, so the file type has to be tested as well as the size.
  for (const Case& bad : {Case{dir.string(), "not a regular file"}, Case{"/dev/zero", "not a regular file"},
                          Case{huge.string(), "larger than 16 MiB"}}) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::load(bad.path, script, error)) << bad.path;
    // The short message in the table selects which full sentence is expected after the path.
    EXPECT_EQ(error, bad.path + ": " + (bad.message == "larger than 16 MiB" ? "the input script is larger than 16 MiB"
                                                                           : "the input script is not a regular file"));
  }
  std::filesystem::remove(huge);
}

TEST(InputScriptScenes, AnAfterSceneOutsideTheBuildListNamesItsLine) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::parse("0.1 key_down Tab\nafter_scene 2\n0.1 key_up Tab\nafter_scene 5\n",
                                 "t.txt", script, error)) << error;
  // The argument is the number of scenes, so valid indices run from 0 to one less. With 6 scenes
  // index 5 passes; with 5 it fails, and the message gives the range 0 to 4.
  EXPECT_TRUE(script.checkScenes(6, error)) << error;
  EXPECT_FALSE(script.checkScenes(5, error));
  EXPECT_EQ(error, "t.txt:4: after_scene 5 is not in the build list (scenes 0 to 4)");
  // With 2 scenes both sections are out of range, and the earlier one is reported. The line named
  // is that of after_scene itself, 2, not that of the event below it, 3.
  EXPECT_FALSE(script.checkScenes(2, error));
  EXPECT_EQ(error.rfind("t.txt:2: after_scene 2", 0), 0u) << error;
}

TEST(InputScriptParse, PadButtonsSticksAndTypedText) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::parse("0.1 pad_down A\n0.2 pad_up dpaddown\n0.3 pad_axis LeftX -0.75\n0.4 text \"Ann Lee\"\n",
                                 "pad.txt", script, error))
      << error;
  ASSERT_EQ(script.events.size(), 4u);
  EXPECT_EQ(script.events[0].kind, ScriptEvent::Kind::PadDown);
  EXPECT_EQ(script.events[0].pad, PadButton::A);
  EXPECT_EQ(script.events[1].pad, PadButton::DpadDown) << "pad names ignore case";
  EXPECT_EQ(script.events[2].axis, PadAxis::LeftX);
  // A stick position is one number and is stored in value.x.
  EXPECT_FLOAT_EQ(script.events[2].value.x, -0.75f);
  EXPECT_EQ(script.events[3].text, "Ann Lee");
  for (const char* bad : {"0.1 pad_down Z\n", "0.1 pad_axis Trigger 0.5\n", "0.1 pad_axis LeftX 1.5\n", "0.1 text\n"}) {
    SCOPED_TRACE(bad);
    InputScript rejected;
    EXPECT_FALSE(InputScript::parse(bad, "bad.txt", rejected, error));
    EXPECT_EQ(error.rfind("bad.txt:1:", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace engine
