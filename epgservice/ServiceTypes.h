// Plain request and response records of the service operations. The embedded
// engine takes them directly; the network way carries the same fields as JSON.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace epgservice {

struct Target {
  std::string homeWebsite;
  std::string country;  // two lower-case letters
};

struct TargetsResult {
  std::uint32_t code = 0;
  std::vector<Target> targets;
};

struct LoginRequest {
  std::string login;
  std::string password;
  std::string product;
  std::string target;
  // The caller's open session, if any: logging in again to the same account
  // keeps it and answers "already logged in".
  std::string currentSession;
};

struct CreateAccountRequest {
  std::string login;
  std::string password;
  std::string product;
  std::string target;
  std::string email;
  std::string accountKey;
};

// sessionToken is set whenever a session was opened, which includes creating
// an account that exists when the password is right.
struct SessionResult {
  std::uint32_t code = 0;
  std::string sessionToken;
};

struct PeriodResult {
  std::uint32_t code = 0;
  std::int64_t validUntil = 0;  // seconds since 1970 UTC
};

struct VbiQuery {
  std::uint16_t vpsCni = 0;
  std::uint16_t wst830Fmt1 = 0;
  std::uint16_t wst830Fmt2 = 0;
  std::uint16_t wstX26 = 0;
};

struct DvbQuery {
  std::uint16_t onid = 0;
  std::uint16_t sid = 0;
  std::uint16_t tsid = 0;
};

struct StationIdResult {
  std::uint32_t code = 0;
  std::uint16_t stationId = 0;
};

// One row of a broadcaster table (station database or channel guide).
struct StationRow {
  std::uint16_t id = 0;       // broadcaster id of the row
  std::uint16_t lumoId = 0;   // station id; rows without one are not kept
  std::string name;
  std::string nameShort;
  std::string country;        // as in the table: "DE", "GB", ...
  std::uint16_t vpsCni = 0;      // cni1
  std::uint16_t wst830Fmt1 = 0;  // cni2
  std::uint16_t wst830Fmt2 = 0;  // cni3
  std::uint16_t wstX26 = 0;      // cni4
  std::string satName;
  std::string satProvider;
  std::uint16_t onid = 0;
  std::uint16_t tsid = 0;
  std::uint16_t sid = 0;
};

struct StationResult {
  std::uint32_t code = 0;
  StationRow station;  // the station's identifiers, merged over its rows
};

struct ChannelGuideResult {
  std::uint32_t code = 0;
  std::string country;   // target country, lower case
  std::string document;  // broadcaster-table XML
};

} // namespace epgservice
