// Reads the colon-separated channel list that the Linux DVB scanners write and
// the players read ("channels.conf"): one service per line,
//   name[,short][;provider]:frequency:parameters:source:symbol rate:
//   video PID:audio PIDs:teletext PID:CA:SID:NID:TID:RID
// Values come out in the channel database's units (kHz, kSymbols/s, MHz) but with
// the scanners' own codes for modulation, code rate and delivery system; turning
// them into database records is the importer's job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace channels::import {

enum class ScanSource { Satellite, Cable, Terrestrial, Atsc };

struct ScanStream {
  int pid = 0;
  std::string language;  // ISO 639-2 code as written, "" when none
  std::string language2; // second language of a dual-channel stream
  int type = 0;          // stream type after '=' (video) or '@' (audio), 0 when none
};

struct ScanService {
  int line = 0; // 1-based line in the file
  std::string name;
  std::string shortName;
  std::string provider;

  ScanSource source = ScanSource::Satellite;
  std::string sourceText;   // as written: "S19.2E", "C", "T"
  int orbitalPosition = 0;  // tenths of a degree, east positive (satellite only)
  int64_t frequencyKHz = 0;
  int symbolRateKSym = 0;

  // Transmission parameters; -1 where the line does not give one.
  char polarisation = 0;    // 'H', 'V', 'L', 'R' (satellite), 0 when none
  int modulation = -1;      // M: 2 QPSK, 5 8PSK, 6 16APSK, 7 32APSK, 16..256 QAM, 10 8VSB, 11 16VSB, 999 auto
  int deliverySystem = -1;  // S: 0 first generation, 1 second generation
  int codeRate = -1;        // C: 12, 23, 34, 35, 45, 56, 67, 78, 89, 910; 0 none, 999 auto
  int bandwidthMHz = -1;    // B: 5, 6, 7, 8, 10 (1712 kHz is given as 1712)
  int inversion = -1;       // I
  int guard = -1;           // G
  int transmission = -1;    // T
  int hierarchy = -1;       // Y
  int rollOff = -1;         // O
  int streamId = -1;        // P

  ScanStream video;         // pid 0 for radio and data services
  int pcrPid = 0;
  std::vector<ScanStream> audio;  // MPEG and other audio
  std::vector<ScanStream> dolby;  // Dolby Digital streams (after ';')
  int teletextPid = 0;
  std::vector<ScanStream> subtitles; // DVB subtitles (after ';' in the teletext field)
  std::vector<int> caSystems;        // empty = free to air
  int sid = 0;
  int nid = 0;
  int tid = 0;
  int rid = 0;

  bool IsRadio() const { return video.pid == 0 && (!audio.empty() || !dolby.empty()); }
  bool IsScrambled() const { return !caSystems.empty(); }
};

struct ScanReadError {
  int line = 0;
  std::string text;
};

struct ScanReadResult {
  std::vector<ScanService> services;
  std::vector<ScanReadError> errors; // lines that were skipped, with the reason
};

// Reads every line of TEXT; a line that cannot be read is reported and skipped,
// the rest is kept. Empty lines, group separators (":group") and comments ('#')
// are not services and not errors.
ScanReadResult ReadChannelsConf(std::string_view text);

// The same for a file; false with ERROR set when the file cannot be read.
bool ReadChannelsConfFile(const std::string& path, ScanReadResult& result, std::string* error);

} // namespace channels::import
