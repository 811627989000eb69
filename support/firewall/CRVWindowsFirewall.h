// Enters a program into the application firewall's list of authorised programs
// and removes entries that other installations of the same executable left.
// Text is UTF-8; a null or empty text counts as missing. Nothing here ever stops
// the caller: every failing step is traced with its result and the operation
// answers false or 0.
#pragma once

#include <memory>

namespace platform::firewall {
class RulesFolder;
}

class CRVWindowsFirewall {
public:
  CRVWindowsFirewall();
  virtual ~CRVWindowsFirewall();
  CRVWindowsFirewall(const CRVWindowsFirewall&) = delete;
  CRVWindowsFirewall& operator=(const CRVWindowsFirewall&) = delete;

  // Finds the rules folder (no folder: no firewall) and checks that it can be read.
  bool Initialize();
  // 1 when an enabled entry exists for exactly this path, else 0.
  int IsApplicationAuthorized(const char* imagePath);
  bool AuthorizeApplication(const char* imagePath, const char* friendlyName, bool removeStale);
  // Removes the entries whose executable has the same file name (ignoring case)
  // in another folder; an entry whose path equals imagePath ignoring case stays.
  // 0 on missing arguments, else 1.
  int RemoveApplication(const char* imagePath);
  void Release();

private:
  // Each handle is set only when its step of Initialize succeeded: the rules
  // folder exists, may be read, and can be listed.
  std::shared_ptr<platform::firewall::RulesFolder> m_pFwMgr;
  std::shared_ptr<platform::firewall::RulesFolder> m_pFwPolicy;
  std::shared_ptr<platform::firewall::RulesFolder> m_pFwProfile;
};

// The running executable, under the name "<productName> <suffix>" (or the product
// name alone without a suffix). False without a product name or when the
// firewall is missing or refuses the entry.
bool AuthorizeThisProgram(const char* productName, const char* suffix, bool removeStale);
