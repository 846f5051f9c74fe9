// What the keys of the platform's own Wayland window type once dead keys and compose
// sequences are applied (platform/sdl/wl_compose.cpp), on a German keymap and the system's
// real compose tables: sequences completed, begun, broken off, repeated, and a system
// without any compose data, where the keys type their own text as before.
#include <stdlib.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/sdl.h"

namespace {

// The kernel's codes of the keys pressed (a German keyboard: the key right of ß is a dead
// acute).
constexpr uint32_t keyE = 18, keyR = 19, keyQ = 16, keyN = 49, keyDeadAcute = 13, keyReturn = 28;

// A press, or the compositor's repeat of the key held.
struct Press {
  uint32_t code;
  bool repeat = false;
};

class Compose : public testing::Test {
 protected:
  void SetUp() override {
    // The user's own compose files must not change what the system's tables type.
    setenv("HOME", "/nonexistent", 1);
    unsetenv("XCOMPOSEFILE");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XLOCALEDIR");
    setenv("LC_ALL", "C", 1);
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ASSERT_NE(context, nullptr);
    xkb_rule_names names{};
    names.layout = "de";
    keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr) << "no German keymap: xkb-data is missing";
    state = xkb_state_new(keymap);
  }
  void TearDown() override {
    if (compose != nullptr) xkb_compose_state_unref(compose);
    platform::wlFreeCompose();
    if (state != nullptr) xkb_state_unref(state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }

  // What each press types, "" for nothing, through a compose state made now.
  std::vector<std::string> typed(const std::vector<Press>& presses) {
    if (compose == nullptr) compose = platform::wlNewComposeState(context);
    std::vector<std::string> out;
    for (const Press& p : presses) {
      char text[32] = {};
      const bool typedAny =
          platform::wlTypedText(state, compose, p.code + 8, p.repeat, text, sizeof text);
      out.push_back(typedAny ? text : "");
    }
    return out;
  }

  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  xkb_compose_state* compose = nullptr;
};

TEST_F(Compose, SequencesTypeWhatTheyComplete) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"plain keys", {{keyR}, {keyE}, {keyN}}, {"r", "e", "n"}},
      {"dead acute then e", {{keyDeadAcute}, {keyE}}, {"", "é"}},
      {"a key the dead key has no sequence with is lost, the next types again",
       {{keyDeadAcute}, {keyQ}, {keyE}},
       {"", "", "e"}},
      {"the held key repeats what it composed, pressed again it types its own",
       {{keyDeadAcute}, {keyE}, {keyE, true}, {keyE}},
       {"", "é", "é", "e"}},
      {"a held dead key types nothing",
       {{keyDeadAcute}, {keyDeadAcute, true}, {keyE}},
       {"", "", "é"}},
      {"Return is a key, not text", {{keyReturn}}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (compose != nullptr) xkb_compose_state_reset(compose);
    EXPECT_EQ(typed(c.presses), c.texts);
  }
}

// A locale without compose data of its own still composes, with the "C" table.
TEST_F(Compose, UnknownLocaleComposesAsC) {
  setenv("LC_ALL", "xx_YY.UTF-8", 1);
  EXPECT_EQ(typed({{keyDeadAcute}, {keyE}}), (std::vector<std::string>{"", "é"}));
}

// No compose data at all: no state, and the keys type as they did without composing.
TEST_F(Compose, WithoutComposeDataKeysTypeTheirOwnText) {
  setenv("XLOCALEDIR", "/nonexistent", 1);
  EXPECT_EQ(platform::wlNewComposeState(context), nullptr);
  EXPECT_EQ(typed({{keyDeadAcute}, {keyE}, {keyE, true}}),
            (std::vector<std::string>{"", "e", "e"}));
}

}  // namespace
