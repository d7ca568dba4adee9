#include "menus/textfield.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"

using namespace platform;
using game::textfield;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The store's file in the test's scratch folder, removed with the files SQLite keeps beside it
// once the store that holds it has closed.
struct ScratchStoreFile {
  std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) /
      ("rushline-name-" + std::to_string(::getpid()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
  ~ScratchStoreFile() {
    std::error_code ec;
    for (const char* side : {"", "-wal", "-shm", "-journal", ".pending"})
      std::filesystem::remove(path.string() + side, ec);
  }
};

// A name entry on a world whose saved progress is a real store file holding one other key.
struct NameEntry {
  ScratchStoreFile file;  // declared first: removed after the store has closed
  Store store{file.path};
  World world;
  InputField* field = nullptr;
  textfield* entry = nullptr;

  NameEntry() {
    store.set_int("LEVEL_2_LOCKED", 1);
    world.service<Prefs>().attach(store);
    Object& name = world.create("Name");
    field = &name.add<InputField>();
    entry = &world.create("NameEntry").add<textfield>();
    entry->name = name;
    entry->okbutton = world.create("ok");
    entry->text1 = world.create("Prompt");
    entry->text1->add<Text>();
    world.step(kFrame);
  }
};

}  // namespace

TEST(InputField, KeepsOnlyPrintableTextUpToItsLimit) {
  struct Case {
    std::string typed;
    int limit;
    std::string kept;
  } cases[] = {
      {"Ana", 0, "Ana"},
      {"a\tb\nc\x7f"
       "d",
       0, "abcd"},                        // control characters
      {"caf\xc3\xa9", 0, "caf\xc3\xa9"},  // two-byte character kept whole
      {"x\xff\xfey\xc3", 0, "xy"},        // stray and cut-off bytes
      {"\xc0\xaf"
       "z",
       0, "z"},                                          // an overlong '/' is no text
      {"\xed\xa0\x80w", 0, "w"},                         // a lone surrogate
      {"\xc2\x85v", 0, "v"},                             // a control character of the second block
      {"\xf0\x9f\x9a\x97 go", 3, "\xf0\x9f\x9a\x97 g"},  // the limit counts characters, not bytes
      {"abcdef", 4, "abcd"},
  };
  for (const auto& c : cases) {
    InputField field;
    field.character_limit = c.limit;
    field.set_text(c.typed);
    EXPECT_EQ(field.text(), c.kept) << c.typed;
  }
  InputField field;
  field.character_limit = 5;
  field.type("abc");
  field.type("def");
  EXPECT_EQ(field.text(), "abcde");
}

TEST(textfield, ANameIsSavedExactlyAndNothingElseChanges) {
  const std::string names[] = {
      "O'Brien",
      "a\"b\"; DROP TABLE kv; --",
      "Robert'); DELETE FROM progress WHERE 1=1; --",
      std::string(10000, 'n'),
      "\xe5\x90\x8d\xe5\x89\x8d",
  };
  for (const std::string& typed : names) {
    NameEntry scene;
    scene.field->set_text(typed);
    scene.entry->Play();
    EXPECT_EQ(scene.store.get_string("USER_NAME"), typed);
    EXPECT_EQ(scene.store.all().size(), 2u);
    EXPECT_EQ(scene.store.get_int("LEVEL_2_LOCKED"), 1);
    // And the file holds it after a reopen.
    Store reopened(scene.file.path);
    EXPECT_EQ(reopened.get_string("USER_NAME"), typed);
  }
}

TEST(textfield, AnEmptyNameStoresNothing) {
  NameEntry scene;
  scene.entry->Play();
  EXPECT_FALSE(scene.store.has_key("USER_NAME"));
  EXPECT_EQ(scene.entry->text1->get<Text>()->color, Color::red());
  // The prompt is red for 5 s, which is 300 frames; two more allow for rounding in the summed
  // frame times.
  for (int frame = 0; frame < 5 * 60 + 2; ++frame) scene.world.step(kFrame);
  EXPECT_EQ(scene.entry->text1->get<Text>()->color, Color::black());
}
