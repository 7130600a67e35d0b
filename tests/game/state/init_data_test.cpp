/*
 * Feeds configuration documents to the loader and checks both sides of its contract: a good
 * document fills every record, and a bad one is refused whole with a reason and leaves the
 * look-ups null. Most tests start from the fixture text and change one thing through an edit
 * function, so a refusal can be put down to that change. Tests on a local InitData load text
 * directly; those on the singleton go through the file in the writable directory, which is read
 * once per instance.
 */
#include "game/state/init_data.h"

#include <gtest/gtest.h>

#include "tests/game/state/state_test_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using state_test::editedFixture;
using state_test::fixtureText;
class InitDataTest : public state_test::StateTest {};

using Edit = std::function<void(picojson::object&)>;

// Returns a reference into the document, so changes made through it end up in the serialized text.
// The key must exist with an array under it: root[key] would insert a null for an unknown key, and
// get would then fail on its type.
picojson::array& arrayAt(picojson::object& root, const char* key) { return root[key].get<picojson::array>(); }
// The index is not checked here, so it must lie within the fixture's array.
picojson::object& elementAt(picojson::object& root, const char* key, size_t i) {
  return arrayAt(root, key)[i].get<picojson::object>();
}

TEST_F(InitDataTest, FixtureLoadsWithEveryRecordAndLookUpsAnswerByIndex) {
  InitData* data = init();
  ASSERT_FALSE(data->hasError()) << data->errorMessage();
  // The look-ups return pointers, so these are asserted non-null before the fields are read
  // through them.
  for (int i = 0; i < InitData::kFacilities; ++i) {
    ASSERT_NE(data->getFacility(i), nullptr);
    EXPECT_EQ(data->getFacility(i)->id, i);
    for (int p = 0; p < InitData::kItemsPerFacility; ++p) ASSERT_NE(data->getItem(i, p), nullptr);
  }
  // Ids run from 0 to 10; one past the end answers null, as the other look-ups do for an index
  // outside their range, negative ones included.
  EXPECT_EQ(data->getFacility(11), nullptr);
  EXPECT_EQ(data->getFacility(0)->price, 15u);
  EXPECT_DOUBLE_EQ(data->getFacility(0)->autoMouseTime, 3.0);  // 3000 ms
  EXPECT_DOUBLE_EQ(data->getFacility(1)->autoMouseTime, 2.8);
  // The fixture lists each facility's items at unlock levels 25, 1, 10.
  EXPECT_EQ(data->getItem(4, 0)->unlockLevel, 1);
  // Places follow the unlock level and not the document's order, so the levels listed as 25, 1, 10
  // are found at places 2, 0 and 1.
  EXPECT_EQ(data->getItem(4, 1)->unlockLevel, 10);
  EXPECT_EQ(data->getItem(4, 2)->unlockLevel, 25);
  EXPECT_EQ(data->getItem(4, 2)->facility, 4);
  EXPECT_NE(data->getGate(5), nullptr);
  EXPECT_EQ(data->getGate(6), nullptr);
  EXPECT_EQ(data->getGate(-1), nullptr);
  EXPECT_EQ(data->getItem(11, 0), nullptr);
  EXPECT_EQ(data->getItem(0, 3), nullptr);
  EXPECT_NE(data->getJarashiCase(4), nullptr);
  EXPECT_EQ(data->getJarashiCase(5), nullptr);
  EXPECT_EQ(data->getCatDetail(5)->title, "伝説のREZE");
  EXPECT_EQ(data->getCatDetail(6), nullptr);
  EXPECT_EQ(data->getCatData()->catEatCount, 3);
  EXPECT_DOUBLE_EQ(data->getCatData()->catEatRate[5], 0.1);
  EXPECT_EQ(data->getInactiveInfo()->inactiveValidTime, 28800u);
  EXPECT_EQ(data->getRoom()->mouseMax, 120);
  EXPECT_EQ(data->getShareData()->shareText, "MUBを育てています🐭✨ #Quindle");
  EXPECT_EQ(data->getTutorialData(1)->bonus, 500);
  EXPECT_EQ(data->getTutorialData(2), nullptr);
  EXPECT_EQ(data->getIncentiveShareData()->incentiveShareBonusTime, 600);
  EXPECT_EQ(data->getPhotoShareData()->photoInvalidTime, 86400);
  EXPECT_EQ(data->getAdPercentageData()->wallAmoad, 60);
  EXPECT_EQ(data->getAdPercentageData()->iconAppvador, 50);
  EXPECT_TRUE(data->getWallAdOnOff());
  EXPECT_FALSE(data->getCamo());
  // A successful load can still leave this look-up null, so its result has to be tested by the
  // caller even when there is no error.
  EXPECT_EQ(data->getRewardItems(), nullptr);
}

TEST_F(InitDataTest, NumbersAreTruncatedTowardZeroAndItemRowsStaySorted) {
  InitData data;
  ASSERT_TRUE(data.load(editedFixture([](picojson::object& root) {
                          // Fractions are cut, not rounded, in whole-number fields: 12.9 becomes
                          // 12 and 3.7 becomes 3. The time is given in milliseconds and keeps its
                          // fraction, so 1500 becomes 1.5 s.
                          elementAt(root, "facilities", 0)["price"] = picojson::value(12.9);
                          elementAt(root, "facilities", 0)["max"] = picojson::value(3.7);
                          elementAt(root, "facilities", 0)["auto_mouse_time"] = picojson::value(1500.0);
                          // Facility 0's items: make the first two equal at level 5.
                          elementAt(root, "items", 0)["unlock_level"] = picojson::value(5.0);
                          elementAt(root, "items", 0)["name"] = picojson::value(std::string("first"));
                          // Elements 0 and 2 now tie at level 5 while element 1 keeps level 1. The
                          // row must come out as elements 1, 0, 2, so a tie keeps the document's
                          // order and the sort has to be stable.
                          elementAt(root, "items", 2)["unlock_level"] = picojson::value(5.0);
                          elementAt(root, "items", 2)["name"] = picojson::value(std::string("second"));
                          picojson::array rates;
                          // Eight rates are accepted although fewer are needed, and the one at
                          // index 5 is still read from its own position, 0.5.
                          for (int i = 0; i < 8; ++i) rates.push_back(picojson::value(i / 10.0));
                          root["cat_eat_rate"] = picojson::value(rates);
                        }).c_str()));
  EXPECT_EQ(data.getFacility(0)->price, 12u);
  EXPECT_EQ(data.getFacility(0)->max, 3);
  EXPECT_DOUBLE_EQ(data.getFacility(0)->autoMouseTime, 1.5);
  EXPECT_EQ(data.getItem(0, 0)->unlockLevel, 1);
  EXPECT_EQ(data.getItem(0, 1)->name, "first");
  EXPECT_EQ(data.getItem(0, 2)->name, "second");
  EXPECT_DOUBLE_EQ(data.getCatData()->catEatRate[5], 0.5);
}

// A row holds three items; a fourth drops the one with the greatest unlock
// level (of equal ones the latest in the document), and the rest loads.
TEST_F(InitDataTest, AFourthItemForAFacilityDropsTheGreatestUnlockLevelAndTheRestLoads) {
  struct Extra {
    const char* name;
    double unlockLevel;
    std::vector<std::string> row;  // the names kept, in row order
  };
  // Loaded from the unchanged fixture as the reference: its names supply the expected rows here
  // and the neighbouring row that must not change.
  InitData plain;
  ASSERT_TRUE(plain.load(fixtureText().c_str()));
  std::vector<std::string> names;
  for (int p = 0; p < InitData::kItemsPerFacility; ++p) names.push_back(plain.getItem(0, p)->name);
  // The fixture's row 0 holds levels 1, 10, 25 in that order.
  const Extra cases[] = {
      {"low", 5.0, {names[0], "low", names[1]}},
      {"equal to the greatest", 25.0, {names[0], names[1], names[2]}},
      {"greatest", 99.0, {names[0], names[1], names[2]}},
  };
  // With an extra level of 5 the row becomes 1, 5, 10 and the item at 25 goes. With an extra of 25
  // the tie goes against the later element, which is the extra, and with 99 the extra is the
  // greatest itself.
  for (const Extra& c : cases) {
    SCOPED_TRACE(c.name);
    // Created before the load, so the warning the load writes is captured, and anew for each case,
    // so the count below starts at 0.
    testing_support::LogCapture log;
    InitData data;
    ASSERT_TRUE(data.load(editedFixture([&c](picojson::object& root) {
                            // A copy of an existing item, so it has every key the loader asks for
                            // and differs from the original only in the three fields set below.
                            picojson::object extra = elementAt(root, "items", 0);
                            extra["facility"] = picojson::value(0.0);
                            extra["unlock_level"] = picojson::value(c.unlockLevel);
                            extra["name"] = picojson::value(std::string(c.name));
                            // Appending makes the extra the last item in the document, which the
                            // tie at level 25 depends on.
                            arrayAt(root, "items").push_back(picojson::value(extra));
                          }).c_str()));
    ASSERT_FALSE(data.hasError()) << data.errorMessage();
    for (int p = 0; p < InitData::kItemsPerFacility; ++p) EXPECT_EQ(data.getItem(0, p)->name, c.row[p]);
    EXPECT_EQ(data.getItem(1, 0)->name, plain.getItem(1, 0)->name) << "the other rows load as before";
    int warnings = 0;
    // The comparison adds 1 for each warning that mentions the drop. Exactly one is expected, so a
    // silent drop fails just as a repeated message does.
    for (const auto& line : log.lines) warnings += line.priority == ANDROID_LOG_WARN && line.text.find("dropped") != std::string::npos;
    EXPECT_EQ(warnings, 1);
  }
}

// A case normally sets either the edit or the raw text. Two cases need text that neither can
// express, and the loop recognizes them by name, so renaming them here alone would send them down
// the wrong branch.
struct Refusal {
  const char* name;
  Edit edit;        // applied to the fixture, or
  const char* raw;  // a whole text instead
};

TEST_F(InitDataTest, DocumentsTheGameCannotLiveWithAreRefusedWhole) {
  // Sections are tested for being too short or too long according to their kind: items, facilities
  // and eat rates lose an element, while gates, cases and alerts gain one. Moving item 3 into
  // facility 0 overfills that row, which alone would be tolerated, but leaves facility 1 with two
  // items, and that is refused.
  const Refusal cases[] = {
      {"not JSON", nullptr, "{ \"facilities\": [ "},
      {"empty text", nullptr, ""},
      {"root is an array", nullptr, "[1, 2, 3]"},
      {"nesting beyond the parser's depth", nullptr, nullptr},
      {"number beyond a double", [](picojson::object&) {}, nullptr},
      {"missing section", [](picojson::object& r) { r.erase("gate"); }, nullptr},
      {"missing key in an element", [](picojson::object& r) { elementAt(r, "items", 7).erase("bonus"); }, nullptr},
      {"max as a string",
       [](picojson::object& r) { elementAt(r, "facilities", 2)["max"] = picojson::value(std::string("50")); },
       nullptr},
      {"section of another type", [](picojson::object& r) { r["facilities"] = picojson::value(1.0); }, nullptr},
      {"element not an object", [](picojson::object& r) { arrayAt(r, "gate")[3] = picojson::value(2.0); }, nullptr},
      {"item facility 11", [](picojson::object& r) { elementAt(r, "items", 5)["facility"] = picojson::value(11.0); },
       nullptr},
      {"an item moved to a full row leaves its own row short",
       [](picojson::object& r) { elementAt(r, "items", 3)["facility"] = picojson::value(0.0); }, nullptr},
      {"an item too few", [](picojson::object& r) { arrayAt(r, "items").pop_back(); }, nullptr},
      {"a facility too few", [](picojson::object& r) { arrayAt(r, "facilities").pop_back(); }, nullptr},
      {"a gate level too many",
       [](picojson::object& r) { arrayAt(r, "gate").push_back(arrayAt(r, "gate")[0]); }, nullptr},
      {"six cases",
       [](picojson::object& r) { arrayAt(r, "jarashicase").push_back(arrayAt(r, "jarashicase")[0]); }, nullptr},
      {"seven alert entries",
       [](picojson::object& r) { arrayAt(r, "cat_alert").push_back(arrayAt(r, "cat_alert")[0]); }, nullptr},
      {"five eat rates", [](picojson::object& r) { arrayAt(r, "cat_eat_rate").pop_back(); }, nullptr},
      {"eat rate not a number",
       [](picojson::object& r) { arrayAt(r, "cat_eat_rate")[2] = picojson::value(std::string("x")); }, nullptr},
      {"price beyond 64 bits", [](picojson::object& r) { elementAt(r, "gate", 1)["price"] = picojson::value(1e20); },
       nullptr},
      {"negative count", [](picojson::object& r) { r["cat_eat_count"] = picojson::value(-1.0); }, nullptr},
      {"int beyond 32 bits", [](picojson::object& r) { r["mouse_max"] = picojson::value(3e9); }, nullptr},
      {"flag as a number", [](picojson::object& r) { r["camo"] = picojson::value(0.0); }, nullptr},
      {"ad section not an object", [](picojson::object& r) { r["icon_ad"] = picojson::value(5.0); }, nullptr},
      {"ad percentage missing", [](picojson::object& r) { r["wall_ad"].get<picojson::object>().erase("imobile"); },
       nullptr},
      {"visit gaps of 0 s", [](picojson::object& r) { r["cat_min_interval"] = picojson::value(0.0); }, nullptr},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    if (c.raw) {
      text = c.raw;
    } else if (std::string(c.name) == "nesting beyond the parser's depth") {
      // The brackets are balanced, so the text is well formed and only its depth can be the cause
      // of the refusal.
      text = std::string(5000, '[') + std::string(5000, ']');
    } else if (std::string(c.name) == "number beyond a double") {
      text = fixtureText();
      const std::string key = "\"mouse_max\": 120";
      // The number is swapped in the text because 1e400 has no finite double to put into a
      // picojson value. The assertion guards the replacement, which needs a valid position and
      // would otherwise depend on how the fixture is spaced.
      ASSERT_NE(text.find(key), std::string::npos);
      text.replace(text.find(key), key.size(), "\"mouse_max\": 1e400");
    } else {
      text = editedFixture(c.edit);
    }
    // A new object for each case, so the null look-ups below cannot be left over from an earlier
    // refusal.
    InitData data;
    EXPECT_FALSE(data.load(text.c_str()));
    EXPECT_TRUE(data.hasError());
    EXPECT_FALSE(data.errorMessage().empty());
    // Most of these documents have sound facilities and items, and those must be null as well: a
    // fault in one section leaves nothing loaded from the others.
    EXPECT_EQ(data.getFacility(0), nullptr);
    EXPECT_EQ(data.getItem(0, 0), nullptr);
    EXPECT_EQ(data.getCatData(), nullptr);
    EXPECT_EQ(data.getIncentiveShareData(), nullptr);
  }
  InitData data;
  // A null pointer is taken as a bad document and sets the error state like any other refusal.
  EXPECT_FALSE(data.load(nullptr));
  EXPECT_TRUE(data.hasError());
}

// Well-formed documents whose values the game cannot play: each was taken
// before (and then hung every start, overflowed, ran out of memory, showed
// "inf" or made things free, or was refused without a reason); each is
// refused now with a reason that names the field and the value.
TEST_F(InitDataTest, ValuesOutsideTheirRangesAreRefusedNamingFieldAndValue) {
  // The reason is compared in full, so its wording is part of the contract. Fields inside an array
  // or a nested section carry a prefix such as "facilities[3]: " or "wall_ad: ", and those at the
  // top level have none.
  struct Case {
    const char* name;
    Edit edit;
    const char* reason;
  };
  const Case cases[] = {
      {"endless bites without an interval",
       [](picojson::object& r) {
         // Two fields change here, but only the count is reported: an interval of 0 is valid in
         // itself, as the last document of this test shows.
         r["cat_eat_count"] = picojson::value(2147483647.0);
         r["cat_eat_interval"] = picojson::value(0.0);
       },
       "\"cat_eat_count\" 2147483647 is outside 0 to 100"},
      {"bite count that overflows", [](picojson::object& r) { r["cat_eat_count"] = picojson::value(2147483647.0); },
       "\"cat_eat_count\" 2147483647 is outside 0 to 100"},
      {"floor creatures without limit",
       [](picojson::object& r) { elementAt(r, "facilities", 3)["mouse_max"] = picojson::value(2147483647.0); },
       "facilities[3]: \"mouse_max\" 2147483647 is outside 0 to 100"},
      {"room creatures without limit", [](picojson::object& r) { r["mouse_max"] = picojson::value(2147483647.0); },
       "\"mouse_max\" 2147483647 is outside 0 to 300"},
      {"starting creatures without limit",
       [](picojson::object& r) { elementAt(r, "facilities", 0)["init_mouse_view"] = picojson::value(2147483647.0); },
       "facilities[0]: \"init_mouse_view\" 2147483647 is outside 0 to 300"},
      {"offline horizon of 136 years",
       [](picojson::object& r) { r["inactive_valid_time"] = picojson::value(4294967295.0); },
       "\"inactive_valid_time\" 4294967295 is outside 0 to 604800"},
      {"zero share bonus", [](picojson::object& r) { r["incentive_share_bonus"] = picojson::value(0.0); },
       "\"incentive_share_bonus\" 0 is outside 1 to 1000"},
      {"zero share bonus time", [](picojson::object& r) { r["incentive_share_bonus_time"] = picojson::value(0.0); },
       "\"incentive_share_bonus_time\" 0 is outside 1 to 604800"},
      {"production rate of 1e308",
       [](picojson::object& r) { elementAt(r, "facilities", 5)["mps"] = picojson::value(1e308); },
       "facilities[5]: \"mps\" 1e+308 is outside 0 to 1000000000000"},
      {"zero price coefficient",
       [](picojson::object& r) { elementAt(r, "facilities", 1)["coefficient"] = picojson::value(0.0); },
       "facilities[1]: \"coefficient\" 0 is outside 1 to 10"},
      {"negative toy price coefficient", [](picojson::object& r) { r["jarashi_coefficient"] = picojson::value(-1.5); },
       "\"jarashi_coefficient\" -1.5 is outside 1 to 10"},
      {"a cat that eats more than there is",
       [](picojson::object& r) { arrayAt(r, "cat_eat_rate")[2] = picojson::value(1.5); },
       "cat_eat_rate[2]: \"cat_eat_rate\" 1.5 is outside 0 to 1"},
      {"more toys than notification ids",
       [](picojson::object& r) { elementAt(r, "jarashicase", 4)["max"] = picojson::value(500.0); },
       "jarashicase[4]: \"max\" 500 is outside 0 to 200"},
      {"a percentage above 100",
       [](picojson::object& r) { r["wall_ad"].get<picojson::object>()["amoad"] = picojson::value(150.0); },
       "wall_ad: \"amoad\" 150 is outside 0 to 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitData data;
    // The edited text is a temporary that lives until the end of this statement, long enough for
    // the load. The object may not keep the pointer beyond it.
    EXPECT_FALSE(data.load(editedFixture(c.edit).c_str()));
    EXPECT_TRUE(data.hasError());
    EXPECT_EQ(data.errorMessage(), c.reason);
    EXPECT_EQ(data.getCatData(), nullptr);
  }
  // The ends of the ranges are values the game plays.
  InitData edges;
  // The limits are inclusive. Values such as 300 for the room and 100 for a facility's floor must
  // load, and all of these extremes must be accepted together in one document.
  EXPECT_TRUE(edges.load(editedFixture([](picojson::object& r) {
                           r["cat_eat_count"] = picojson::value(100.0);
                           r["cat_eat_interval"] = picojson::value(0.0);
                           r["mouse_max"] = picojson::value(300.0);
                           elementAt(r, "facilities", 3)["mouse_max"] = picojson::value(100.0);
                           elementAt(r, "facilities", 5)["mps"] = picojson::value(1e12);
                           elementAt(r, "facilities", 1)["coefficient"] = picojson::value(1.0);
                           r["inactive_valid_time"] = picojson::value(604800.0);
                           r["incentive_share_bonus"] = picojson::value(1000.0);
                         }).c_str()))
      << edges.errorMessage();
}

// The document is read strictly: nothing may follow it, a number must fit
// a double, nesting is bounded for objects as for arrays, and every
// refusal has its reason.
TEST_F(InitDataTest, StrictReadingRefusesWhatFollowsTheDocumentAndNumbersBeyondADouble) {
  const std::string fixture = fixtureText();
  const std::string key = "\"mouse_max\": 120";
  ASSERT_NE(fixture.find(key), std::string::npos);
  // Replaced in the text itself, so the parser meets the digits 1e400 and has to notice the
  // overflow on its own.
  std::string huge = fixture;
  huge.replace(huge.find(key), key.size(), "\"mouse_max\": 1e400");
  std::string deepObjects;
  // The 100000 objects are never closed, so the text is also a syntax error. The expected reason
  // is the depth, which means that reading must stop at the limit and not descend to the end of
  // the text.
  for (int i = 0; i < 100000; ++i) deepObjects += "{\"a\":";
  const struct {
    const char* name;
    std::string text;
    const char* reason;  // the start of the reason
  } cases[] = {
      {"junk after the closing brace", fixture + "\n}", "not JSON: text after the end of the document at line "},
      {"a word after the document", fixture + " x", "not JSON: text after the end of the document at line "},
      {"a second document", fixture + fixture, "not JSON: text after the end of the document at line "},
      {"a number beyond a double", huge, "not JSON: a number beyond a double's range at line "},
      {"objects nested without end", deepObjects, "not JSON: nesting deeper than 32 levels at line 1"},
      {"only white space", " \n\t", "not JSON: empty document"},
      {"a broken document", "{\"facilities\": [", "not JSON: syntax error at line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InitData data;
    EXPECT_FALSE(data.load(c.text.c_str()));
    // rfind with position 0 matches only at the very start, so this is a prefix test. The line
    // number that follows some reasons depends on the fixture's length and is left open.
    EXPECT_EQ(data.errorMessage().rfind(c.reason, 0), 0u) << data.errorMessage();
  }
  // A NUL inside the text needs the overload that takes a size; through c_str() the document would
  // simply seem to end after ten bytes.
  std::string withNul = fixture;
  withNul[10] = '\0';
  InitData nul;
  EXPECT_FALSE(nul.load(withNul.data(), withNul.size()));
  EXPECT_EQ(nul.errorMessage(), "not JSON: the document holds a NUL byte");
  InitData spaced;
  // White space is allowed on both sides of the document, so the refusal of trailing text must
  // skip spaces, tabs and line ends first.
  EXPECT_TRUE(spaced.load((" \r\n" + fixture + " \n\t\r\n").c_str())) << spaced.errorMessage();
}

TEST_F(InitDataTest, SingletonReadsTheWritableFileOnceAndAMissingFileIsAnError) {
  EXPECT_TRUE(InitData::exists());
  InitData* first = init();
  ASSERT_FALSE(first->hasError());
  // A later download in the same process is not read again.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(dir() + "init.json", "not json"));
  // The same pointer and no error show that the broken file was not looked at: an instance keeps
  // what it read when it was created.
  EXPECT_EQ(init(), first);
  EXPECT_FALSE(init()->hasError());
  // Only destroying the instance leads to another read. The next init() builds a new one from the
  // file as it is now, and that holds text that is not JSON.
  InitData::destroyInstance();
  EXPECT_TRUE(init()->hasError());
  ASSERT_TRUE(engine::FileUtils::removeFile(dir() + "init.json"));
  InitData::destroyInstance();
  // With the file gone exists() answers false, and creating the instance still works but leaves it
  // in the error state, so callers have to check hasError() and not the pointer.
  EXPECT_FALSE(InitData::exists());
  EXPECT_TRUE(init()->hasError());
}

// The document the desktop host serves by default is one the game can live
// with.
TEST_F(InitDataTest, PackagedDefaultDocumentLoads) {
  // The run must set QD_SOURCE_DIR to the source tree, because the path is built from it directly
  // and a std::string cannot be made from a null pointer.
  std::string text;
  ASSERT_TRUE(engine::FileUtils::getInstance()->readFile(
      std::string(std::getenv("QD_SOURCE_DIR")) + "/assets/config/init_v2.json", &text));
  // The text is copied to the place the singleton reads, so the packaged document takes the same
  // route as one the game would find there, range checks included.
  writeConfig(text);
  EXPECT_FALSE(init()->hasError()) << init()->errorMessage();
}

}  // namespace
