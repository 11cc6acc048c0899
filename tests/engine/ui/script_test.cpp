// The input script's `click` and `type` lines reach the widgets they name.
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using test::UiWorld;

// Starts a script and runs it for the given number of frames of 1/60 s, so the count must reach
// past the last line's time. The ASSERT needs a void function and leaves just this helper; the
// calling test goes on after a parse error.
void playScript(UiWorld& world, const std::string& text, int frames) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::parse(text, "ui.input", script, error)) << error;
  world.input->setScript(std::move(script));
  world.ui->connect(world.runtime);
  world.frames(frames);
}

TEST(UiScript, AClickLinePressesTheButtonByLabelOrByObjectName) {
  UiWorld world;
  // The object name and the label differ, so the two click lines below test two separate lookups.
  Button& start = world.button("StartButton", {0.5f, 0.3f}, {200, 60}, nullptr, "Play");
  Button& other = world.button("Options", {0.5f, 0.7f}, {200, 60}, nullptr, "Options");
  int starts = 0, others = 0;
  start.onClick.addListener([&] { ++starts; });
  other.onClick.addListener([&] { ++others; });
  LogCapture log;
  world.frames();
  // Thirty frames are 0.5 s, past the last line at 0.30. The name that matches nothing is logged
  // and does not disturb the clicks before it.
  playScript(world,
             "0.10 click \"Play\"\n"
             "0.20 click StartButton\n"
             "0.30 click \"Nope\"\n",
             30);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(log.contains("Input: no widget matches \"Nope\""));
}

TEST(UiScript, AClickOnANonInteractableButtonIsLoggedAndIgnored) {
  UiWorld world;
  Button& locked = world.button("Level 5", {0.5f, 0.5f}, {80, 80}, nullptr, "5");
  // The script still finds this button by its label, so the log reports that it is not
  // interactable rather than that nothing matched.
  locked.interactable = false;
  int clicks = 0;
  locked.onClick.addListener([&] { ++clicks; });
  LogCapture log;
  world.frames();
  playScript(world, "0.05 click \"5\"\n", 10);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(log.contains("UI: \"5\" is not interactable; the click is ignored"));
}

TEST(UiScript, OnlyButtonsOnScreenAnswerToTheirName) {
  UiWorld world;
  // Two panels each with a "Back" button; the options panel starts slid out of view.
  GameObject& menu = world.object("Menu");
  GameObject& options = world.object("Options");
  options.setActive(false);  // as a scene file does: fields are set before the controller wakes
  options.addComponent<Animator>().startShown = false;
  options.setActive(true);
  // Both buttons share name, label and place within their panel, so being on screen is what tells
  // them apart.
  Button& menuBack = world.button("Back", {0.5f, 0.8f}, {160, 50}, &menu, "Back");
  Button& optionsBack = world.button("Back", {0.5f, 0.8f}, {160, 50}, &options, "Back");
  int menuClicks = 0, optionsClicks = 0;
  menuBack.onClick.addListener([&] { ++menuClicks; });
  optionsBack.onClick.addListener([&] { ++optionsClicks; });
  world.frames();
  // The screen is 800 wide, so a left edge at 800 or more puts the whole button outside it.
  // Without this the counts below would prove nothing.
  ASSERT_GE(optionsBack.screenRect().x, 800.0f) << "the options panel waits off-screen to the right";
  playScript(world, "0.05 click Back\n", 5);
  EXPECT_EQ(menuClicks, 1);
  EXPECT_EQ(optionsClicks, 0);

  // Swap the panels: now only the options panel's button answers.
  options.getComponent<Animator>()->setBool("SlideOut", true);
  // Setting SlideOut to true brought the options panel in, and false sends this one away, as the
  // counts below show.
  menu.addComponent<Animator>().setBool("SlideOut", false);
  // Forty frames, about 0.67 s, let both slides finish before the script looks for a button.
  world.frames(40);
  LogCapture log;
  playScript(world, "0.05 click Back\n0.10 click Back\n", 10);
  EXPECT_EQ(menuClicks, 1);
  EXPECT_EQ(optionsClicks, 2);
}

TEST(UiScript, ATypeLineReplacesTheFieldsTextAndEndsTheEdit) {
  UiWorld world;
  GameObject& object = world.object("NickName");
  world.rect(object, {0.5f, 0.5f}, {300, 50});
  InputField& field = object.addComponent<InputField>();
  field.text = "old";
  std::vector<std::string> changed, ended;
  field.onValueChanged.addListener([&](std::string text) { changed.push_back(text); });
  field.onEndEdit.addListener([&](std::string text) { ended.push_back(text); });
  LogCapture log;
  world.frames();
  // The text arrives as one change, so each list gets a single entry instead of one per letter,
  // and "old" is replaced, not extended.
  playScript(world,
             "0.05 type NickName \"Ann Lee\"\n"
             "0.10 type \"Nobody\" \"x\"\n",
             10);
  EXPECT_EQ(field.text, "Ann Lee");
  EXPECT_EQ(changed, (std::vector<std::string>{"Ann Lee"}));
  EXPECT_EQ(ended, (std::vector<std::string>{"Ann Lee"}));
  EXPECT_TRUE(log.contains("Input: no input field matches \"Nobody\""));

  // The limit also holds for scripted text: the first 4 of the 11 letters are kept.
  field.characterLimit = 4;
  playScript(world, "0.00 type NickName \"Bartholomew\"\n", 3);
  EXPECT_EQ(field.text, "Bart");
}

TEST(UiScript, TypingIntoAFocusedFieldEditsItsText) {
  UiWorld world;
  GameObject& object = world.object("NickName");
  world.rect(object, {0.5f, 0.5f}, {300, 50});
  InputField& field = object.addComponent<InputField>();
  // The limit counts characters, not bytes: "Zoë" is three characters but four bytes in UTF-8,
  // which leaves room for "Ann" out of "Annabel".
  field.characterLimit = 6;
  std::vector<std::string> ended;
  field.onEndEdit.addListener([&](std::string text) { ended.push_back(text); });
  world.frames();
  world.clickAt({400, 240});
  ASSERT_TRUE(field.isFocused());
  // The request for text input follows the focus: it is on here and off again at the end of the
  // test.
  EXPECT_TRUE(world.input->input().textInputWanted());
  world.frame([](Input& in) { in.textEntered("Zoë"); });
  world.frame([](Input& in) { in.textEntered("Annabel"); });  // cut at 6 characters
  EXPECT_EQ(field.text, "ZoëAnn");
  // A press and release within one frame still deletes one character, giving "ZoëAn"; the press in
  // the next frame gives "ZoëA".
  world.frame([](Input& in) {
    in.keyDown(Key::Backspace);
    in.keyUp(Key::Backspace);
  });
  world.frame([](Input& in) { in.keyDown(Key::Backspace); });
  EXPECT_EQ(field.text, "ZoëA");
  // Backspace is released first so that this frame holds nothing but the Return press, which ends
  // the edit and reports the text once.
  world.frame([](Input& in) {
    in.keyUp(Key::Backspace);
    in.keyDown(Key::Return);
  });
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"ZoëA"}));

  // A press elsewhere ends the edit too.
  world.clickAt({400, 240});
  ASSERT_TRUE(field.isFocused());
  // The field covers x 250 to 550 and y 215 to 265, so this point is well outside it.
  world.clickAt({50, 50});
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_FALSE(world.input->input().textInputWanted());
}

}  // namespace
}  // namespace engine
