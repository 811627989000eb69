/*
 * Reads a text channel list with one service per line, each line made of 13 fields separated by
 * ':', into ScanService records. ReadChannelsConf splits the text into lines, skips blank and
 * comment lines and hands every other line to ReadService, which splits it and calls one reader
 * for each field. A reader rejects bad input by throwing LineError. That error is caught for each
 * line, so the line is recorded as an error with its number and the rest of the list is still
 * read.
 */
#include "channels/import/ChannelsConf.h"

#include "platform/files/Files.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace channels::import {
namespace {

// Larger files are not channel lists; reading them whole would only waste memory.
constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
constexpr int kFieldCount = 13;

// The message of a rejected line; ReadChannelsConf catches it for each line, so it never leaves
// this file.
struct LineError {
  std::string text;
};

// Keeps empty parts: "a::b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Each byte goes through unsigned char before std::isspace, because a negative char value is not a
// valid argument to it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
  text = Trim(text);
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // Rejects empty text, overflow and any text left after the number: "12x" fails, and so does
  // "0x500" in base 16, while "-3" parses for a signed type.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A PID field; PIDs are 13-bit numbers.
int Pid(std::string_view text, const char* what) {
  const auto value = Number<int>(text);
  if (!value || *value < 0 || *value > 0x1FFF) throw LineError{std::string("bad ") + what + " \"" + std::string(text) + "\""};
  return *value;
}

// Service, network, transport stream and radio ids are 16-bit, from 0 to 65535.
int Id(std::string_view text, const char* what) {
  const auto value = Number<int>(text);
  if (!value || *value < 0 || *value > 0xFFFF) throw LineError{std::string("bad ") + what + " \"" + std::string(text) + "\""};
  return *value;
}

// ':' cannot appear in a name field, so the scanners write '|' for it.
std::string Unescape(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '|') c = ':';
  return out;
}

void ReadNames(std::string_view field, ScanService& service) {
  std::string_view names = field;
  // The provider follows the first ';', and the short name follows the first ',' before it:
  // "News,N;Prov" gives name "News", short name "N" and provider "Prov".
  if (const std::size_t semi = field.find(';'); semi != std::string_view::npos) {
    names = field.substr(0, semi);
    service.provider = Unescape(Trim(field.substr(semi + 1)));
  }
  if (const std::size_t comma = names.find(','); comma != std::string_view::npos) {
    service.shortName = Unescape(Trim(names.substr(comma + 1)));
    names = names.substr(0, comma);
  }
  service.name = Unescape(Trim(names));
  if (service.name.empty()) throw LineError{"the service has no name"};
}

void ReadSource(std::string_view field, ScanService& service) {
  field = Trim(field);
  service.sourceText = std::string(field);
  if (field.empty()) throw LineError{"no source"};
  // Only the first letter decides, with case ignored; for cable, terrestrial and ATSC sources
  // nothing after that letter is read.
  switch (std::toupper(static_cast<unsigned char>(field.front()))) {
  case 'C': service.source = ScanSource::Cable; return;
  case 'T': service.source = ScanSource::Terrestrial; return;
  case 'A': service.source = ScanSource::Atsc; return;
  case 'S': break;
  default: throw LineError{"unknown source \"" + service.sourceText + "\""};
  }
  service.source = ScanSource::Satellite;
  // "S19.2E", "S13E", "S0.8W"
  std::string_view position = field.substr(1);
  if (position.size() < 2) throw LineError{"bad orbital position \"" + service.sourceText + "\""};
  const char side = static_cast<char>(std::toupper(static_cast<unsigned char>(position.back())));
  if (side != 'E' && side != 'W') throw LineError{"bad orbital position \"" + service.sourceText + "\""};
  position.remove_suffix(1);
  std::string_view whole = position;
  std::string_view tenth;
  if (const std::size_t dot = position.find('.'); dot != std::string_view::npos) {
    whole = position.substr(0, dot);
    tenth = position.substr(dot + 1);
  }
  const auto degrees = Number<int>(whole);
  std::optional<int> tenths = tenth.empty() ? std::optional<int>(0) : Number<int>(tenth);
  // At most one decimal place is allowed, so "S19.25E" fails; "S19.2E" gives 19*10+2 = 192, and
  // "S0.8W" gives -8.
  if (!degrees || !tenths || *degrees > 180 || tenth.size() > 1)
    throw LineError{"bad orbital position \"" + service.sourceText + "\""};
  const int value = *degrees * 10 + *tenths;
  // Degrees may be 180, but the position may not exceed 180.0: "S180.5E" gives 1805 and fails
  // here.
  if (value > 1800) throw LineError{"bad orbital position \"" + service.sourceText + "\""};
  service.orbitalPosition = side == 'W' ? -value : value;
}

// Satellite lists give MHz; cable and terrestrial lists give MHz, kHz or Hz.
void ReadFrequency(std::string_view field, ScanService& service) {
  const auto value = Number<int64_t>(field);
  if (!value || *value <= 0) throw LineError{"bad frequency \"" + std::string(Trim(field)) + "\""};
  int64_t khz = *value;
  // Values below 100000 are MHz, values from 100000000 up are Hz, and anything between is kHz:
  // 11494 gives 11494000 kHz, 474000 stays 474000 kHz and 474000000 gives 474000 kHz.
  if (*value < 100000) khz = *value * 1000;      // MHz
  else if (*value >= 100000000) khz = *value / 1000; // Hz
  if (khz > 100000000) throw LineError{"bad frequency \"" + std::string(Trim(field)) + "\""};
  service.frequencyKHz = khz;
}

void ReadParameters(std::string_view field, ScanService& service) {
  field = Trim(field);
  std::size_t i = 0;
  // The field is a run of letters, each with an optional number: "HC34M2O35" sets polarisation
  // 'H', code rate 34, modulation 2 and roll-off 35. Lower-case letters count the same.
  while (i < field.size()) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i++])));
    if (!std::isalpha(static_cast<unsigned char>(letter))) throw LineError{"bad parameters \"" + std::string(field) + "\""};
    const std::size_t start = i;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i;
    const std::string_view digits = field.substr(start, i - start);
    // Polarisation letters take no value; any digits after them are consumed and ignored.
    if (letter == 'H' || letter == 'V' || letter == 'L' || letter == 'R') {
      service.polarisation = letter;
      continue;
    }
    if (digits.empty()) throw LineError{std::string("parameter ") + letter + " has no value"};
    const auto number = Number<int>(digits);
    // The digits were already checked, so only a number too large for int fails here.
    if (!number) throw LineError{std::string("parameter ") + letter + " is out of range"};
    switch (letter) {
    case 'B': service.bandwidthMHz = *number; break;
    case 'C': service.codeRate = *number; break;
    case 'G': service.guard = *number; break;
    case 'I': service.inversion = *number; break;
    case 'M': service.modulation = *number; break;
    case 'O': service.rollOff = *number; break;
    case 'P': service.streamId = *number; break;
    case 'S': service.deliverySystem = *number; break;
    case 'T': service.transmission = *number; break;
    case 'Y': service.hierarchy = *number; break;
    default: break; // D (low-priority rate), Q, X and newer letters are carried by no record
    }
  }
}

// "pid[+pcr][=type]"
void ReadVideo(std::string_view field, ScanService& service) {
  std::string_view pid = Trim(field);
  // The stream type after '=' is taken off first, then the PCR PID after '+': "511+8190=27" gives
  // type 27, PCR PID 8190 and video PID 511.
  if (const std::size_t eq = pid.find('='); eq != std::string_view::npos) {
    const auto type = Number<int>(pid.substr(eq + 1));
    if (!type || *type < 0 || *type > 255) throw LineError{"bad video stream type \"" + std::string(field) + "\""};
    service.video.type = *type;
    pid = pid.substr(0, eq);
  }
  if (const std::size_t plus = pid.find('+'); plus != std::string_view::npos) {
    service.pcrPid = Pid(pid.substr(plus + 1), "PCR PID");
    pid = pid.substr(0, plus);
  }
  service.video.pid = Pid(pid, "video PID");
}

// "pid[=lang[+lang2]][@type]"
ScanStream ReadStream(std::string_view text, const char* what) {
  ScanStream stream;
  text = Trim(text);
  // Parts come off from the right in the order '@', '=', '+': "512=deu+eng@3" gives type 3,
  // languages "deu" and "eng", and PID 512.
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    const auto type = Number<int>(text.substr(at + 1));
    if (!type || *type < 0 || *type > 255) throw LineError{std::string("bad ") + what + " type \"" + std::string(text) + "\""};
    stream.type = *type;
    text = text.substr(0, at);
  }
  if (const std::size_t eq = text.find('='); eq != std::string_view::npos) {
    std::string_view languages = text.substr(eq + 1);
    text = text.substr(0, eq);
    std::string_view second;
    if (const std::size_t plus = languages.find('+'); plus != std::string_view::npos) {
      second = languages.substr(plus + 1);
      languages = languages.substr(0, plus);
    }
    for (const std::string_view code : {languages, second})
      if (code.size() > 8) throw LineError{std::string("bad ") + what + " language \"" + std::string(code) + "\""};
    stream.language = std::string(Trim(languages));
    stream.language2 = std::string(Trim(second));
  }
  stream.pid = Pid(text, what);
  return stream;
}

void ReadStreamList(std::string_view text, const char* what, std::vector<ScanStream>& out) {
  if (Trim(text).empty()) return;
  for (const std::string_view part : Split(text, ',')) {
    ScanStream stream = ReadStream(part, what);
    // Streams with PID 0 are dropped, but their text must still parse.
    if (stream.pid != 0) out.push_back(std::move(stream));
  }
}

void ReadAudio(std::string_view field, ScanService& service) {
  // Audio streams come before the first ';' and Dolby streams after it; when there is no ';', the
  // whole field is audio.
  const std::size_t semi = field.find(';');
  ReadStreamList(field.substr(0, semi), "audio PID", service.audio);
  if (semi != std::string_view::npos) ReadStreamList(field.substr(semi + 1), "Dolby PID", service.dolby);
}

void ReadTeletext(std::string_view field, ScanService& service) {
  const std::size_t semi = field.find(';');
  // The teletext PID is required: an empty part is an error, while 0 is accepted.
  service.teletextPid = Pid(field.substr(0, semi), "teletext PID");
  if (semi != std::string_view::npos) ReadStreamList(field.substr(semi + 1), "subtitle PID", service.subtitles);
}

void ReadCa(std::string_view field, ScanService& service) {
  for (const std::string_view part : Split(field, ',')) {
    // CA systems are hex without a "0x" prefix, from 0 to FFFF; zero entries are parsed but not
    // kept.
    const auto value = Number<int>(part, 16);
    if (!value || *value < 0 || *value > 0xFFFF) throw LineError{"bad CA system \"" + std::string(Trim(part)) + "\""};
    if (*value != 0) service.caSystems.push_back(*value);
  }
}

ScanService ReadService(std::string_view line, int lineNumber) {
  const std::vector<std::string_view> fields = Split(line, ':');
  // Any other field count rejects the line before any field is read.
  if (static_cast<int>(fields.size()) != kFieldCount)
    throw LineError{"expected " + std::to_string(kFieldCount) + " fields separated by ':', found " +
                    std::to_string(fields.size())};
  ScanService service;
  service.line = lineNumber;
  ReadNames(fields[0], service);
  // The readers run in this order, and the first one that throws decides the message, so a line
  // that is bad in both source and frequency reports the source.
  ReadSource(fields[3], service);
  ReadFrequency(fields[1], service);
  ReadParameters(fields[2], service);
  const auto symbolRate = Number<int>(fields[4]);
  if (!symbolRate || *symbolRate < 0 || *symbolRate > 1000000) throw LineError{"bad symbol rate \"" + std::string(Trim(fields[4])) + "\""};
  service.symbolRateKSym = *symbolRate;
  ReadVideo(fields[5], service);
  ReadAudio(fields[6], service);
  ReadTeletext(fields[7], service);
  ReadCa(fields[8], service);
  service.sid = Id(fields[9], "service id");
  service.nid = Id(fields[10], "network id");
  service.tid = Id(fields[11], "transport stream id");
  service.rid = Id(fields[12], "radio id");
  // These checks run only after every field has parsed, so a malformed field is reported ahead of
  // them. A polarisation of 0 means no H, V, L or R letter was seen.
  if (service.sid == 0) throw LineError{"the service id is 0"};
  if (service.source == ScanSource::Satellite && service.polarisation == 0)
    throw LineError{"a satellite service needs a polarisation (H, V, L or R)"};
  return service;
}

} // namespace

ScanReadResult ReadChannelsConf(std::string_view text) {
  ScanReadResult result;
  // A leading byte order mark is not part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Numbers count every line from 1, blank and comment lines included.
    ++lineNumber;
    // A CR left by a CRLF line end is dropped here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    // Lines that start with ':' or '#' after leading blanks are skipped without an error.
    if (trimmed.empty() || trimmed.front() == ':' || trimmed.front() == '#') continue;
    try {
      result.services.push_back(ReadService(line, lineNumber));
    } catch (const LineError& e) {
      result.errors.push_back({lineNumber, e.text});
    }
  }
  return result;
}

bool ReadChannelsConfFile(const std::string& path, ScanReadResult& result, std::string* error) {
  std::string data;
  // Only a failed read returns false; lines that fail to parse go into result.errors, and the call
  // still returns true.
  if (!platform::files::ReadFile(path, data, kMaxFileBytes, error)) return false;
  // The result is replaced as a whole, so any services and errors it held before are lost.
  result = ReadChannelsConf(data);
  return true;
}

} // namespace channels::import
