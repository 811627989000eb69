#include "support/xml/BlowfishCbc.h"

#include <nettle/blowfish.h>
#include <nettle/cbc.h>

#include <cstring>
#include <string.h>

namespace rvxml {

namespace {

void Encipher(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

void Decipher(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  blowfish_decrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

} // namespace

bool BlowfishCbc(std::string_view keyBytes, const std::uint8_t iv[kBlowfishBlock],
                 std::uint8_t* data, std::size_t length, bool encrypt) {
  // nettle reads key[0] even for an empty key, so refuse it before the call.
  if (keyBytes.empty() || length % kBlowfishBlock != 0) return false;
  if (keyBytes.size() > kBlowfishMaxKey) keyBytes = keyBytes.substr(0, kBlowfishMaxKey);

  blowfish_ctx ctx;
  // The result only flags weak keys; the schedule is complete either way, and
  // the other side encrypts with such keys too.
  blowfish_set_key(&ctx, keyBytes.size(), reinterpret_cast<const std::uint8_t*>(keyBytes.data()));
  std::uint8_t chain[kBlowfishBlock];
  std::memcpy(chain, iv, kBlowfishBlock);
  if (encrypt) {
    cbc_encrypt(&ctx, &Encipher, kBlowfishBlock,
                chain, length, data, data);
  } else {
    cbc_decrypt(&ctx, &Decipher, kBlowfishBlock,
                chain, length, data, data);
  }
  explicit_bzero(&ctx, sizeof ctx);
  return true;
}

} // namespace rvxml
