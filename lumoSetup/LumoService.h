// The wizard's way into the service library. Every call the wizard makes goes
// through LumoService(), so a test can put a service of its own in between (a
// slow one, one that counts calls) without the product knowing.
#pragma once

#include <cstdint>

#include "epgservice/RedIviRe.h"

class ILumoService {
public:
  virtual ~ILumoService() = default;
  virtual std::uint32_t InitLumo() = 0;
  virtual void CloseLumo() = 0;
  virtual std::uint32_t GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* targets, std::int32_t* count) = 0;
  virtual std::uint32_t LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings) = 0;
  virtual std::uint32_t CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key) = 0;
  virtual std::uint32_t GetServicePeriod(std::int64_t* validUntil) = 0;
  virtual std::uint32_t GetErrorString(std::uint32_t code, std::uint16_t languageId, char16_t* buffer,
                                       std::int32_t capacity) = 0;
};

// The service library itself.
class CRedIviReService : public ILumoService {
public:
  std::uint32_t InitLumo() override;
  void CloseLumo() override;
  std::uint32_t GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* targets, std::int32_t* count) override;
  std::uint32_t LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings) override;
  std::uint32_t CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key) override;
  std::uint32_t GetServicePeriod(std::int64_t* validUntil) override;
  std::uint32_t GetErrorString(std::uint32_t code, std::uint16_t languageId, char16_t* buffer,
                               std::int32_t capacity) override;
};

// The service in use: the library, unless SetLumoService put another in its place.
ILumoService& LumoService();
// null goes back to the library. The caller keeps ownership.
void SetLumoService(ILumoService* service);
