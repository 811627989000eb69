// Blowfish in CBC mode over whole 8-byte blocks (internal to rv_xml).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rvxml {

constexpr std::size_t kBlowfishBlock = 8;
constexpr std::size_t kBlowfishMaxKey = 56;

// keyBytes: 1 to 56 bytes (longer keys are cut to 56); length: a multiple of 8.
// False for an empty key or a partial block; data is then left unchanged.
bool BlowfishCbc(std::string_view keyBytes, const std::uint8_t iv[kBlowfishBlock],
                 std::uint8_t* data, std::size_t length, bool encrypt);

} // namespace rvxml
