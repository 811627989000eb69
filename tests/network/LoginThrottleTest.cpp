// Failed logins per login name and per client address, on a clock of the test's own.
#include "server/LoginThrottle.h"

#include <gtest/gtest.h>

using namespace serviced;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class Throttle : public ::testing::Test {
protected:
  Throttle() {
    m_settings.freeFailures = 2;
    m_settings.accountRefuseAfter = 5;
    m_settings.addressRefuseAfter = 8;
    m_settings.firstDelay = milliseconds(100);
    m_settings.maxDelay = milliseconds(250);
    m_settings.lockout = seconds(60);
  }
  LoginThrottle Make() {
    return LoginThrottle(m_settings, [this] { return m_now; });
  }
  // One attempt with a wrong password: its decision.
  static LoginThrottle::Decision Guess(LoginThrottle& throttle, const std::string& account, const std::string& address) {
    const LoginThrottle::Decision decision = throttle.Attempt(account, address);
    if (!decision.refused) throttle.Failed(account, address);
    return decision;
  }

  ThrottleSettings m_settings;
  std::chrono::steady_clock::time_point m_now{seconds(1000)};
};

TEST_F(Throttle, DelaysGrowThenRefusalsUntilTheLockoutRunsOut) {
  LoginThrottle throttle = Make();
  const long expected[] = {0, 0, 100, 200, 250};
  for (long delay : expected) {
    const LoginThrottle::Decision decision = Guess(throttle, "anna", "10.0.0.1");
    EXPECT_FALSE(decision.refused);
    EXPECT_EQ(delay, decision.delay.count());
  }
  // Refused without a look at the password, from any address.
  EXPECT_TRUE(Guess(throttle, "anna", "10.0.0.1").refused);
  EXPECT_TRUE(Guess(throttle, "anna", "10.0.0.2").refused);
  m_now += seconds(59);
  EXPECT_TRUE(Guess(throttle, "anna", "10.0.0.2").refused);
  // After a quiet lockout one try at a time, and its failure refuses again at once.
  m_now += seconds(2);
  EXPECT_FALSE(throttle.Attempt("anna", "10.0.0.2").refused);
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.3").refused);
  throttle.Failed("anna", "10.0.0.2");
  EXPECT_TRUE(Guess(throttle, "anna", "10.0.0.2").refused);
  // Other logins are not held up by anna's.
  EXPECT_FALSE(Guess(throttle, "bert", "10.0.0.3").refused);
  EXPECT_EQ(0, Guess(throttle, "carl", "10.0.0.4").delay.count());
}

TEST_F(Throttle, AttemptsBeingCheckedCountTowardsTheRefusalButDelayNobody) {
  LoginThrottle throttle = Make();
  for (int i = 0; i < 5; ++i) {
    const LoginThrottle::Decision decision = throttle.Attempt("anna", "10.0.0.1");
    EXPECT_FALSE(decision.refused) << i;
    EXPECT_EQ(0, decision.delay.count()) << i;
  }
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.2").refused);
  // Many people logging in at once from one address are neither delayed nor refused.
  for (int i = 0; i < 7; ++i) {
    const std::string login = "user" + std::to_string(i);
    EXPECT_EQ(0, throttle.Attempt(login, "10.0.0.9").delay.count());
  }
  for (int i = 0; i < 7; ++i) throttle.Succeeded("user" + std::to_string(i), "10.0.0.9");
  EXPECT_EQ(0, throttle.Attempt("user0", "10.0.0.9").delay.count());
}

TEST_F(Throttle, SuccessAndTakeBackClearTheCount) {
  LoginThrottle throttle = Make();
  for (int i = 0; i < 4; ++i) Guess(throttle, "anna", "10.0.0.1");
  throttle.Attempt("anna", "10.0.0.1");
  throttle.Succeeded("anna", "10.0.0.1");
  EXPECT_EQ(0, Guess(throttle, "anna", "10.0.0.1").delay.count());
  EXPECT_EQ(0, Guess(throttle, "anna", "10.0.0.1").delay.count());
  throttle.Attempt("anna", "10.0.0.1");
  throttle.TakeBack("anna", "10.0.0.1");
  throttle.TakeBack("anna", "10.0.0.1");  // one too many: nothing below zero
  EXPECT_EQ(100, Guess(throttle, "anna", "10.0.0.1").delay.count());
  EXPECT_EQ(2u, throttle.Entries());  // anna and her address
}

TEST_F(Throttle, OneAddressGuessingManyLoginsIsRefused) {
  LoginThrottle throttle = Make();
  for (int i = 0; i < 8; ++i) {
    const LoginThrottle::Decision decision = Guess(throttle, "user" + std::to_string(i), "10.0.0.9");
    EXPECT_FALSE(decision.refused) << i;
    EXPECT_EQ(i < 2 ? 0 : i == 2 ? 100 : i == 3 ? 200 : 250, decision.delay.count()) << i;
  }
  EXPECT_TRUE(Guess(throttle, "user-new", "10.0.0.9").refused);
  EXPECT_FALSE(Guess(throttle, "user-new", "10.0.0.10").refused);
}

TEST_F(Throttle, TableStaysBoundedAndKeepsWhatCounts) {
  m_settings.maxEntries = 1000;
  LoginThrottle throttle = Make();
  for (int i = 0; i < 5; ++i) Guess(throttle, "anna", "10.0.0.1");
  m_now += seconds(120);  // the lockout ran out: one more failure locks anna again
  EXPECT_FALSE(Guess(throttle, "anna", "10.0.0.1").refused);
  for (int i = 0; i < 20000; ++i) Guess(throttle, "guess" + std::to_string(i), "10.1." + std::to_string(i));
  EXPECT_LE(throttle.Entries(), 2u * 1000);
  m_now += seconds(1);
  EXPECT_TRUE(Guess(throttle, "anna", "10.0.0.5").refused);
}

} // namespace
