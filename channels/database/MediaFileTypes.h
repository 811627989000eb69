// The media file types a channel list built from a folder knows: extension and
// kind (video, audio, picture; special files carry RV_MEDIA_SPECIAL besides).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

constexpr std::uint32_t RV_MEDIA_VIDEO = 1;
constexpr std::uint32_t RV_MEDIA_AUDIO = 2;
constexpr std::uint32_t RV_MEDIA_PICTURE = 4;
constexpr std::uint32_t RV_MEDIA_SPECIAL = 0x10000;

struct RVMediaFileType {
  const char* extension;  // lower case, with the dot
  std::uint32_t kind;
};

std::span<const RVMediaFileType> RV_MediaFileTypes();
// The kind of a file's extension (ASCII case ignored); 0 when it is not in the table.
std::uint32_t RV_MediaFileKind(std::string_view extension);
