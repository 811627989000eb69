/*
 * Classifies media files by extension through one constant table of 41 extensions, each with its
 * kind bits. RV_MediaFileTypes exposes that table itself, and RV_MediaFileKind looks up a single
 * extension in it.
 */
#include "channels/database/MediaFileTypes.h"

#include "support/text/Text.h"

#include <iterator>

namespace {

// A special file carries the special bit together with its audio or video bit, so ".mid" gives
// 0x10002 and still tests as audio.
constexpr std::uint32_t kSpecialVideo = RV_MEDIA_VIDEO | RV_MEDIA_SPECIAL;
constexpr std::uint32_t kSpecialAudio = RV_MEDIA_AUDIO | RV_MEDIA_SPECIAL;

constexpr RVMediaFileType kTypes[] = {
    {".ts", RV_MEDIA_VIDEO},     {".tsp", RV_MEDIA_VIDEO},  {".tsdata", RV_MEDIA_VIDEO}, {".trp", RV_MEDIA_VIDEO},
    {".mpg", RV_MEDIA_VIDEO},    {".mpeg", RV_MEDIA_VIDEO}, {".m1v", RV_MEDIA_VIDEO},    {".m2v", RV_MEDIA_VIDEO},
    {".m4v", RV_MEDIA_VIDEO},    {".mp4", RV_MEDIA_VIDEO},  {".h264", RV_MEDIA_VIDEO},   {".divx", RV_MEDIA_VIDEO},
    {".dvr-ms", RV_MEDIA_VIDEO}, {".wmv", RV_MEDIA_VIDEO},  {".asf", RV_MEDIA_VIDEO},    {".avi", RV_MEDIA_VIDEO},
    {".mov", RV_MEDIA_VIDEO},    {".rm", RV_MEDIA_VIDEO},   {".mpa", RV_MEDIA_AUDIO},    {".mp2", RV_MEDIA_AUDIO},
    {".mp3", RV_MEDIA_AUDIO},    {".m2a", RV_MEDIA_AUDIO},  {".m4a", RV_MEDIA_AUDIO},    {".aac", RV_MEDIA_AUDIO},
    {".ac3", RV_MEDIA_AUDIO},    {".cda", RV_MEDIA_AUDIO},  {".flac", RV_MEDIA_AUDIO},   {".ogg", RV_MEDIA_AUDIO},
    {".wma", RV_MEDIA_AUDIO},    {".wav", RV_MEDIA_AUDIO},  {".mid", kSpecialAudio},     {".midi", kSpecialAudio},
    {".rmi", kSpecialAudio},     {".pls", kSpecialAudio},   {".ifo", kSpecialVideo},     {".jpg", RV_MEDIA_PICTURE},
    {".jpeg", RV_MEDIA_PICTURE}, {".bmp", RV_MEDIA_PICTURE}, {".png", RV_MEDIA_PICTURE}, {".gif", RV_MEDIA_PICTURE},
    {".tif", RV_MEDIA_PICTURE}};
// Ties the entry count to 41, so adding or dropping a row stops the build until the count is
// updated.
static_assert(std::size(kTypes) == 41);

} // namespace

std::span<const RVMediaFileType> RV_MediaFileTypes() { return kTypes; }

// The extension must include the dot: ".MP3" gives RV_MEDIA_AUDIO, "mp3" gives 0.
std::uint32_t RV_MediaFileKind(std::string_view extension) {
  for (const RVMediaFileType& t : kTypes) {
    if (textutil::EqualsNoCase(extension, t.extension)) return t.kind;
  }
  return 0;
}
