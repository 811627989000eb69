/*
 * Forwards each ILumoService call to the RVEPG_ function of the same name. LumoService() hands out
 * the service set by SetLumoService, else one library instance; the pointer is atomic, so a swap
 * on one thread and a read on another do not race on the pointer itself.
 */
#include "lumoSetup/LumoService.h"

#include <atomic>

namespace {

std::atomic<ILumoService*> g_pService{nullptr};

} // namespace

std::uint32_t CRedIviReService::InitLumo() { return RVEPG_InitLumo(); }
void CRedIviReService::CloseLumo() { RVEPG_CloseLumo(); }

std::uint32_t CRedIviReService::GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* targets,
                                                 std::int32_t* count) {
  return RVEPG_GetTargetSystems(settings, targets, count);
}

std::uint32_t CRedIviReService::LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings) {
  return RVEPG_LoginLumo(loginFolder, settings);
}

std::uint32_t CRedIviReService::CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key) {
  return RVEPG_CreateLumoAccount(settings, key);
}

std::uint32_t CRedIviReService::GetServicePeriod(std::int64_t* validUntil) {
  return RVEPG_GetServicePeriod(validUntil);
}

std::uint32_t CRedIviReService::GetErrorString(std::uint32_t code, std::uint16_t languageId, char16_t* buffer,
                                               std::int32_t capacity) {
  return RVEPG_GetErrorString(code, languageId, buffer, capacity);
}

ILumoService& LumoService() {
  // Built on the first call and used whenever no other service is set.
  static CRedIviReService library;
  ILumoService* service = g_pService.load();
  return service ? *service : library;
}

void SetLumoService(ILumoService* service) { g_pService.store(service); }
