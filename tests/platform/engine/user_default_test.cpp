/*
 * Checks that UserDefault gives back flushed values after a reopen and after a SIGKILL, and falls
 * back to defaults or memory where it has to. The store is one instance per process, so the
 * fixture opens it on a database in a temporary directory, and a test that wants another file
 * destroys the instance before it sets the path. In the crash tests a forked child writes and dies
 * by SIGKILL, and the parent then opens the same file and reads what is left.
 */
#include "platform/engine/user_default.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>

#include "tests/support/temp_dir.h"

namespace {

using engine::UserDefault;

class UserDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }
  void TearDown() override { UserDefault::destroyInstance(); }
  // Destroying the instance first makes later reads come from the file and not from values in
  // memory. Pointers taken before the call are stale; use the returned one.
  UserDefault* reopen() {
    UserDefault::destroyInstance();
    UserDefault::setDatabasePath(dir.path() + "settings.sqlite");
    return UserDefault::getInstance();
  }
  // Outlives TearDown, so the instance is gone before the directory is removed.
  testing_support::TempDir dir;
};

TEST_F(UserDefaultTest, EveryTypeSurvivesAReopenAtItsExtremes) {
  UserDefault* s = UserDefault::getInstance();
  ASSERT_TRUE(s->isPersistent());
  s->setIntegerForKey("int_min", INT_MIN);
  s->setIntegerForKey("int_max", INT_MAX);
  s->setBoolForKey("flag", true);
  // This is 2^64, one more than an unsigned 64-bit integer can hold.
  s->setDoubleForKey("big", 1.8446744073709552e19);
  s->setDoubleForKey("tiny", std::numeric_limits<double>::denorm_min());
  // Digits only, 2^64 - 1: a store that turned the text into a double would give back
  // 18446744073709551616.
  s->setStringForKey("count", "18446744073709551615");
  // Two kana of 3 bytes each, a NUL and an x make 8 bytes; without the length the string would end
  // at the NUL.
  s->setStringForKey("text", std::string("ねこ\0x", 8));
  ASSERT_TRUE(s->flush());

  s = reopen();
  EXPECT_EQ(s->getIntegerForKey("int_min"), INT_MIN);
  EXPECT_EQ(s->getIntegerForKey("int_max"), INT_MAX);
  EXPECT_TRUE(s->getBoolForKey("flag"));
  EXPECT_EQ(s->getDoubleForKey("big"), 1.8446744073709552e19);
  EXPECT_EQ(s->getDoubleForKey("tiny"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(s->getStringForKey("count"), "18446744073709551615");
  EXPECT_EQ(s->getStringForKey("text"), std::string("ねこ\0x", 8));
}

TEST_F(UserDefaultTest, DefaultsForMissingKeysAndOtherTypes) {
  UserDefault* s = UserDefault::getInstance();
  s->setStringForKey("name", "mub");
  EXPECT_EQ(s->getIntegerForKey("absent", 7), 7);
  // The key exists but holds text, so the caller's default comes back and not a 0 from a failed
  // conversion.
  EXPECT_EQ(s->getIntegerForKey("name", 3), 3);
  EXPECT_EQ(s->getDoubleForKey("name", 1.5), 1.5);
  EXPECT_TRUE(s->getBoolForKey("absent", true));
  EXPECT_EQ(s->getStringForKey("absent", "d"), "d");
}

TEST_F(UserDefaultTest, UnflushedValuesAreLost) {
  UserDefault* s = UserDefault::getInstance();
  s->setIntegerForKey("kept", 1);
  ASSERT_TRUE(s->flush());
  s->setIntegerForKey("kept", 2);
  s->setIntegerForKey("lost", 3);
  // Destroying the instance must not write out pending values: the flushed 1 stays and the 2 is
  // dropped.
  s = reopen();
  EXPECT_EQ(s->getIntegerForKey("kept"), 1);
  EXPECT_FALSE(s->hasKey("lost"));
}

// A child flushes generation after generation of 200 keys; the parent kills
// it with SIGKILL at some point. Reopened, every key belongs to one and the
// same generation: no flush is ever half there.
TEST_F(UserDefaultTest, KillDuringFlushLeavesAWholeGeneration) {
  // The file is kept over all six rounds, so each child goes on from the generation the last kill
  // left.
  const std::string path = dir.path() + "killed.sqlite";
  for (int round = 0; round < 6; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      UserDefault::destroyInstance();
      UserDefault::setDatabasePath(path);
      UserDefault* s = UserDefault::getInstance();
      int start = s->getIntegerForKey("generation", 0);
      for (int generation = start + 1;; ++generation) {
        for (int k = 0; k < 200; ++k) s->setIntegerForKey(("key" + std::to_string(k)).c_str(), generation);
        s->setIntegerForKey("generation", generation);
        s->flush();
        // Sent after the third flush has returned; the loop then runs on, so the kill can land
        // inside a later one.
        if (generation == start + 3) {
          char c = 'r';
          if (write(ready[1], &c, 1) != 1) _exit(2);
        }
      }
    }
    // With this end closed, a child that dies early makes the read below return 0 instead of
    // blocking.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // Waits 0, 3, 6 and so on up to 15 ms, to move the kill to different points of the child's
    // loop.
    usleep(static_cast<useconds_t>(round * 3000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    UserDefault::destroyInstance();
    UserDefault::setDatabasePath(path);
    UserDefault* s = UserDefault::getInstance();
    int generation = s->getIntegerForKey("generation", -1);
    // Each round adds at least three flushed generations: 3 after round 0, 18 after round 5.
    EXPECT_GE(generation, 3 * (round + 1));
    for (int k = 0; k < 200; ++k)
      ASSERT_EQ(s->getIntegerForKey(("key" + std::to_string(k)).c_str(), -1), generation) << "round " << round;
  }
}

// Values flushed right before a SIGKILL are there afterwards.
TEST_F(UserDefaultTest, FlushedValuesSurviveSigkill) {
  const std::string path = dir.path() + "durable.sqlite";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UserDefault::destroyInstance();
    UserDefault::setDatabasePath(path);
    UserDefault* s = UserDefault::getInstance();
    s->setStringForKey("tapCount", "123456789012");
    s->setDoubleForKey("bonusTimeByShare", 3599.5);
    s->flush();
    // Ends the child without destructors, so only flush() can have stored the values, and keeps it
    // out of the parent's checks below.
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  UserDefault::destroyInstance();
  UserDefault::setDatabasePath(path);
  UserDefault* s = UserDefault::getInstance();
  EXPECT_EQ(s->getStringForKey("tapCount"), "123456789012");
  EXPECT_EQ(s->getDoubleForKey("bonusTimeByShare"), 3599.5);
}

TEST_F(UserDefaultTest, UnopenableDatabaseKeepsValuesInMemoryAndFailsFlush) {
  UserDefault::destroyInstance();
  UserDefault::setDatabasePath(dir.path() + "no/such/dir/x.sqlite");
  UserDefault* s = UserDefault::getInstance();
  EXPECT_FALSE(s->isPersistent());
  s->setIntegerForKey("a", 5);
  EXPECT_EQ(s->getIntegerForKey("a"), 5);
  EXPECT_FALSE(s->flush());
}

}  // namespace
