// The base of the program's settings objects: defaults, load, save and
// validation of one record, in this virtual order.
#pragma once

#include <string>

class CRVSettings {
public:
  CRVSettings() = default;
  virtual ~CRVSettings() = default;
  CRVSettings(const CRVSettings&) = delete;
  CRVSettings& operator=(const CRVSettings&) = delete;

  virtual int SetDefaults() = 0;
  virtual int LoadSettings() = 0;
  virtual int SaveSettings() { return 0; }
  // The settings file; "" when the object has none.
  virtual void GetIniPath(std::string& out) const { out.clear(); }
  // 1 when every validated value was in range; with correct = 1 the record is repaired.
  virtual int ValidateSettings(void* settings, int correct) = 0;
};
