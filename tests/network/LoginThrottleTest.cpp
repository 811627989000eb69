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

  ThrottleSettings m_settings;
  std::chrono::steady_clock::time_point m_now{seconds(1000)};
};

TEST_F(Throttle, DelaysGrowThenRefusalsUntilTheLockoutRunsOut) {
  LoginThrottle throttle = Make();
  const long expected[] = {0, 0, 100, 200, 250};
  for (long delay : expected) {
    const LoginThrottle::Decision decision = throttle.Attempt("anna", "10.0.0.1");
    EXPECT_FALSE(decision.refused);
    EXPECT_EQ(delay, decision.delay.count());
  }
  // Refused without a look at the password, from any address.
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.1").refused);
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.2").refused);
  m_now += seconds(59);
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.2").refused);
  // After a quiet lockout one try, and its failure refuses again at once.
  m_now += seconds(2);
  EXPECT_FALSE(throttle.Attempt("anna", "10.0.0.2").refused);
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.2").refused);
  // Other logins are not held up by anna's.
  EXPECT_FALSE(throttle.Attempt("bert", "10.0.0.3").refused);
  EXPECT_EQ(0, throttle.Attempt("carl", "10.0.0.4").delay.count());
}

TEST_F(Throttle, SuccessAndTakeBackClearTheCount) {
  LoginThrottle throttle = Make();
  for (int i = 0; i < 4; ++i) throttle.Attempt("anna", "10.0.0.1");
  throttle.Succeeded("anna", "10.0.0.1");
  EXPECT_EQ(0, throttle.Attempt("anna", "10.0.0.1").delay.count());
  throttle.TakeBack("anna", "10.0.0.1");
  for (int i = 0; i < 4; ++i) throttle.TakeBack("anna", "10.0.0.1");  // never below zero
  EXPECT_EQ(0, throttle.Attempt("anna", "10.0.0.1").delay.count());
  EXPECT_EQ(0, throttle.Attempt("anna", "10.0.0.1").delay.count());
  EXPECT_EQ(100, throttle.Attempt("anna", "10.0.0.1").delay.count());
}

TEST_F(Throttle, OneAddressGuessingManyLoginsIsRefused) {
  LoginThrottle throttle = Make();
  for (int i = 0; i < 8; ++i) {
    const LoginThrottle::Decision decision = throttle.Attempt("user" + std::to_string(i), "10.0.0.9");
    EXPECT_FALSE(decision.refused) << i;
    EXPECT_EQ(i < 2 ? 0 : i == 2 ? 100 : i == 3 ? 200 : 250, decision.delay.count()) << i;
  }
  EXPECT_TRUE(throttle.Attempt("user-new", "10.0.0.9").refused);
  EXPECT_FALSE(throttle.Attempt("user-new", "10.0.0.10").refused);
}

TEST_F(Throttle, TableStaysBoundedAndKeepsWhatCounts) {
  m_settings.maxEntries = 1000;
  LoginThrottle throttle = Make();
  for (int i = 0; i < 5; ++i) throttle.Attempt("anna", "10.0.0.1");
  m_now += seconds(120);  // anna's failures stay; the lockout ran out, so take one more to lock her again
  EXPECT_FALSE(throttle.Attempt("anna", "10.0.0.1").refused);
  for (int i = 0; i < 20000; ++i) throttle.Attempt("guess" + std::to_string(i), "10.1." + std::to_string(i));
  EXPECT_LE(throttle.Entries(), 2u * 1000);
  m_now += seconds(1);
  EXPECT_TRUE(throttle.Attempt("anna", "10.0.0.5").refused);
}

} // namespace
