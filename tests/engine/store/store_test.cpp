// The store's values: round trips per kind, defaults, has-key, deletes, kind mismatches and keys
// stored verbatim, both in memory and through the file (written by one store, read by the next).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/store.h"
#include "tests/engine/store/store_test_support.h"

namespace {

using engine::Store;
using store_test::query;
using store_test::TempDir;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test writes through one store and reads through `reader()`: in memory the same store, on
// file a second store opened on the same folder after the first one is closed.
class StoreValues : public ::testing::TestWithParam<bool> {
 protected:
  bool onFile() const { return GetParam(); }

  void SetUp() override {
    if (onFile()) {
      m_dir.emplace();
      ASSERT_EQ(m_writer.open(m_dir->path()).status, engine::StoreOpenResult::Status::Opened);
    }
  }

  Store& writer() { return m_writer; }

  Store& reader() {
    if (!onFile()) return m_writer;
    m_writer = Store();  // closes the file and drops its lock
    m_reader = std::make_unique<Store>();
    const auto result = m_reader->open(m_dir->path());
    EXPECT_EQ(result.status, engine::StoreOpenResult::Status::Opened) << result.message;
    return *m_reader;
  }

  std::optional<TempDir> m_dir;
  Store m_writer;
  std::unique_ptr<Store> m_reader;
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreValues, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "File" : "Memory"; });

TEST_P(StoreValues, EveryKindRoundTripsExactly) {
  const std::vector<int> ints = {0, 1, -1, 500, INT_MAX, INT_MIN};
  const std::vector<float> floats = {0.0f, -0.0f, 1.0f, 0.1f, -3.75e-3f, 1e38f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::infinity()};
  const std::vector<std::string> strings = {"", "SinglePlayer", "3 \n166 \n12",
                                            std::string("a\0b", 3), "\xE2\x9B\xB3 caf\xC3\xA9"};
  for (std::size_t i = 0; i < ints.size(); ++i)
    ASSERT_TRUE(writer().setInt("int " + std::to_string(i), ints[i]));
  for (std::size_t i = 0; i < floats.size(); ++i)
    ASSERT_TRUE(writer().setFloat("float " + std::to_string(i), floats[i]));
  for (std::size_t i = 0; i < strings.size(); ++i)
    ASSERT_TRUE(writer().setString("string " + std::to_string(i), strings[i]));

  Store& store = reader();
  for (std::size_t i = 0; i < ints.size(); ++i)
    EXPECT_EQ(store.getInt("int " + std::to_string(i), 7), ints[i]) << i;
  for (std::size_t i = 0; i < floats.size(); ++i) {
    const float read = store.getFloat("float " + std::to_string(i), 7.0f);
    EXPECT_TRUE(sameBits(read, floats[i])) << i << ": " << read << " != " << floats[i];
  }
  for (std::size_t i = 0; i < strings.size(); ++i)
    EXPECT_EQ(store.getString("string " + std::to_string(i), "default"), strings[i]) << i;
}

TEST_P(StoreValues, SetReplacesTheValueAndItsKind) {
  writer().setInt("TotalScore", 100);
  writer().setInt("TotalScore", 350);
  writer().setString("Avatar", "avatars_1");
  writer().setInt("Avatar", 4);  // another kind replaces the string
  Store& store = reader();
  EXPECT_EQ(store.getInt("TotalScore"), 350);
  EXPECT_EQ(store.getInt("Avatar"), 4);
  EXPECT_EQ(store.getString("Avatar", "none"), "none");
}

TEST_P(StoreValues, AbsentKeysGiveTheDefault) {
  writer().setInt("Present", 3);
  Store& store = reader();
  EXPECT_EQ(store.getInt("LevelManager", 1), 1);
  EXPECT_EQ(store.getInt("GDPR"), 0);
  EXPECT_EQ(store.getFloat("AudioVolume", 1.0f), 1.0f);
  EXPECT_EQ(store.getFloat("AudioVolume"), 0.0f);
  EXPECT_EQ(store.getString("Mode", "SinglePlayer"), "SinglePlayer");
  EXPECT_EQ(store.getString("PlayerName"), "");
  EXPECT_FALSE(store.hasKey("PlayerName"));
  EXPECT_FALSE(store.hasKey("present"));  // keys are case-sensitive
  EXPECT_TRUE(store.hasKey("Present"));
}

// A get of a key that holds another kind returns the reader's default; the key still exists.
TEST_P(StoreValues, AnotherKindGivesTheDefault) {
  writer().setInt("anInt", 5);
  writer().setFloat("aFloat", 2.5f);
  writer().setString("aString", "5");
  Store& store = reader();

  EXPECT_EQ(store.getFloat("anInt", -1.0f), -1.0f);
  EXPECT_EQ(store.getString("anInt", "d"), "d");
  EXPECT_EQ(store.getInt("aFloat", -1), -1);
  EXPECT_EQ(store.getString("aFloat"), "");
  EXPECT_EQ(store.getInt("aString", -1), -1);
  EXPECT_EQ(store.getInt("aString"), 0);
  EXPECT_EQ(store.getFloat("aString", -1.0f), -1.0f);
  for (const char* key : {"anInt", "aFloat", "aString"}) EXPECT_TRUE(store.hasKey(key)) << key;
}

TEST_P(StoreValues, DeleteKeyAndDeleteAll) {
  writer().setInt("GDPR", 3);
  writer().setFloat("AudioVolume", 0.0f);
  writer().setString("PlayerName", "Ann");
  writer().setString("Hole 2", "3 \n166 \n12");
  ASSERT_TRUE(writer().deleteKey("GDPR"));
  ASSERT_TRUE(writer().deleteKey("never set"));
  EXPECT_FALSE(writer().hasKey("GDPR"));
  EXPECT_TRUE(writer().hasKey("PlayerName"));
  ASSERT_TRUE(writer().deleteAll());
  writer().setInt("written after delete all", 1);

  Store& store = reader();
  for (const char* key : {"GDPR", "AudioVolume", "PlayerName", "Hole 2"})
    EXPECT_FALSE(store.hasKey(key)) << key;
  EXPECT_EQ(store.getFloat("AudioVolume", 1.0f), 1.0f);
  EXPECT_EQ(store.getInt("written after delete all"), 1);
}

// Keys and values that look like SQL, or carry quotes, are data: stored and found verbatim.
TEST_P(StoreValues, KeysAndValuesAreStoredVerbatim) {
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "'); DROP TABLE prefs; --",
      "x' OR '1'='1",
      "Robert'); DELETE FROM prefs WHERE ('1'='1",
      "%",
      "_",
      "?1",
      "",
      "two\nlines",
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
  };
  for (const auto& key : keys) ASSERT_TRUE(writer().setString(key, "value of " + key));
  writer().setInt("'; UPDATE prefs SET value = 0; --", 9);

  Store& store = reader();
  for (const auto& key : keys) {
    EXPECT_TRUE(store.hasKey(key)) << key;
    EXPECT_EQ(store.getString(key), "value of " + key) << key;
  }
  EXPECT_EQ(store.getInt("'; UPDATE prefs SET value = 0; --"), 9);
  EXPECT_FALSE(store.hasKey("nul"));  // a key is not cut at its NUL
  EXPECT_FALSE(store.hasKey("x"));
  ASSERT_TRUE(store.deleteKey("%"));  // no pattern matching: only "%" goes
  EXPECT_TRUE(store.hasKey("_"));
  EXPECT_FALSE(store.hasKey("%"));
}

// What a user sees with the sqlite3 tool: the fixed schema, one row per key, kind and a value of
// the matching SQLite type, keys byte for byte.
TEST(StoreFile, HoldsTheDocumentedSchemaAndRows) {
  TempDir dir;
  {
    Store store;
    ASSERT_TRUE(store.open(dir.path()).persistent());
    EXPECT_EQ(store.filePath(), dir.file());
    store.setInt("TotalScore", 250);
    store.setFloat("AudioVolume", 0.5f);
    store.setString("it's \"Mode\"", "MultiPlayer");
  }
  const auto schema = query(dir.file(), "SELECT sql FROM sqlite_master WHERE name = 'prefs'");
  ASSERT_EQ(schema.size(), 1u);
  EXPECT_EQ(schema[0][0], "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");

  const auto rows = query(dir.file(), "SELECT key, kind, typeof(value), value FROM prefs ORDER BY key");
  const std::vector<std::vector<std::string>> expected = {
      {"AudioVolume", "float", "real", "0.5"},
      {"TotalScore", "int", "integer", "250"},
      {"it's \"Mode\"", "string", "text", "MultiPlayer"},
  };
  EXPECT_EQ(rows, expected);
}

// Rows edited by hand that do not fit their kind read as the default rather than as garbage.
TEST(StoreFile, HandEditedRowsThatDoNotFitTheirKindGiveTheDefault) {
  TempDir dir;
  { Store store; ASSERT_TRUE(store.open(dir.path()).persistent()); }
  query(dir.file(),
        "INSERT INTO prefs VALUES ('text as int', 'int', 'abc'), ('huge int', 'int', 1099511627776),"
        " ('null float', 'float', NULL), ('int as float', 'float', 3), ('blob string', 'string',"
        " x'41'), ('unknown kind', 'bool', 1), ('ok', 'int', 12)");
  Store store;
  ASSERT_TRUE(store.open(dir.path()).persistent());
  EXPECT_EQ(store.getInt("text as int", -1), -1);
  EXPECT_EQ(store.getInt("huge int", -1), -1);
  EXPECT_EQ(store.getFloat("null float", -1.0f), -1.0f);
  EXPECT_EQ(store.getFloat("int as float", -1.0f), 3.0f);
  EXPECT_EQ(store.getString("blob string", "d"), "d");
  EXPECT_EQ(store.getInt("unknown kind", -1), -1);
  EXPECT_EQ(store.getInt("ok", -1), 12);
  EXPECT_TRUE(store.hasKey("unknown kind"));
}

TEST(StoreMemory, IsEmptyAndNotPersistent) {
  Store store;
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(store.filePath().empty());
  EXPECT_FALSE(store.hasKey(""));
  store.setInt("a", 1);
  Store other;  // every in-memory store is its own
  EXPECT_FALSE(other.hasKey("a"));
}

}  // namespace
