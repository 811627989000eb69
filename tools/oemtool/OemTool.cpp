// oemtool: decrypts, encrypts and shows the OEM configuration (OEM.xml) of the
// TV application's programs.
#include "platform/files/Files.h"
#include "platform/folders/Folders.h"
#include "settings/CSettingsOem.h"
#include "support/text/Text.h"
#include "support/xml/CBlowFish.h"
#include "support/xml/CRVXml.h"
#include "tools/common/ToolCli.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumo::tools::kExitFailure;
using lumo::tools::kExitOk;

constexpr const char* kTool = "oemtool";
// Every failure is 1; the message says which.
constexpr int kNoFile = kExitFailure;     // missing, unreadable or unwritable file
constexpr int kNotLoaded = kExitFailure;  // wrong key, damaged file or input that is not usable XML

constexpr const char* kDescription =
    "Reads and writes OEM.xml, the OEM configuration that every program of the TV application reads at "
    "start-up from its own folder or the folder above it. The file is XML encrypted with Blowfish (CBC, "
    "zero IV); its text is stored in Windows-1252, so files made here are read by the Windows programs too.";

constexpr const char* kFooter =
    R"TXT(A key on the command line is visible to other users in the process list; prefer
--key-file. The programs always read OEM.xml with the default key, so "show"
uses it too. The default key is built in; the environment variable
RV_XML_DEFAULT_KEY replaces it (for the programs as well as for oemtool).

In the record, mode 0 means enabled and any other value disabled. The programs
always offer the lumo service (lumo@mode is 1) and never the file browser
(file_browser@mode is 2 once a file was read).

Exit status: 0 success; 1 failure (a file is missing, cannot be read or written,
does not decrypt to XML - wrong key or damaged file - or the input of "encrypt"
is not usable); 2 wrong usage.)TXT";

// args[0] is the command's name, then IN and for encrypt OUT; an empty key means the default key
// is used.
struct Options {
  std::vector<std::string> args;
  std::optional<std::string> key;
  bool plain = false;
};

void Error(const std::string& text) { lumo::tools::PrintError(kTool, text); }

bool ReadKeyFile(const std::string& path, std::string& key) {
  std::string data;
  std::string error;
  // Key files are read up to 64 KiB; a larger or unreadable file fails with the reader's error
  // text.
  if (!platform::files::ReadFile(path, data, 64 * 1024, &error)) {
    Error(path + ": cannot read the key file (" + error + ")");
    return false;
  }
  // The key is everything before the first CR or LF, so a trailing "\n" or "\r\n" is dropped while
  // spaces are kept; a file with no line break is used whole.
  key = data.substr(0, data.find_first_of("\r\n"));
  if (key.empty()) {
    Error(path + ": the key file's first line is empty");
    return false;
  }
  return true;
}

// options.key is set only from --key or --key-file, so without them the key that RV_XmlDefaultKey
// returns is used.
std::string KeyOf(const Options& options) { return options.key ? *options.key : RV_XmlDefaultKey(); }

int Decrypt(const Options& options) {
  const std::string& path = options.args[1];
  // A folder or a missing path is refused here with the same "no such file" message.
  if (!platform::files::IsRegularFile(path)) {
    Error(path + ": no such file");
    return kNoFile;
  }
  const std::optional<std::string> text = CBlowFish::DecryptFile2Bstr(path.c_str(), KeyOf(options).c_str());
  if (!text) {
    Error(path + ": cannot be read or is too large for an encrypted OEM.xml");
    return kNoFile;
  }
  std::string reason;
  // The decrypted text must parse as XML, which is the only sign that the key was right and the
  // file undamaged.
  if (!CRVXml::LoadXmlText(*text, &reason)) {
    std::string plain;
    // Only to choose the message: the raw file, read up to 64 MiB, is parsed as plain XML, so an
    // unencrypted OEM.xml is reported as such instead of as a wrong key.
    const bool isPlainXml = platform::files::ReadFile(path, plain, 64u << 20) && CRVXml::LoadXmlData(plain);
    Error(path + (isPlainXml ? ": this is plain XML, not an encrypted file"
                             : ": does not decrypt to XML (" + reason +
                                   ") - wrong key or damaged file"));
    return kNotLoaded;
  }
  // The decrypted text is written unchanged; a write error on stdout turns success into failure.
  std::fwrite(text->data(), 1, text->size(), stdout);
  return std::ferror(stdout) ? kNoFile : kExitOk;
}

std::size_t LineOfFirstNon1252(std::string_view text) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The byte length comes from the UTF-8 lead byte: 1 below 0x80, 4 from 0xF0, 3 from 0xE0, and
    // 2 otherwise.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view ch = text.substr(i, length);
    // Each character is round-tripped through Windows-1252; for example U+0151 has no Windows-1252
    // code, comes back different, and its line is returned.
    if (textutil::Cp1252ToUtf8(textutil::Utf8ToCp1252(ch)) != ch) return line;
    // Lines are counted by '\n' bytes, starting at 1.
    line += lead == '\n';
    i += length;
  }
  return line;
}

int Encrypt(const Options& options) {
  const std::string& in = options.args[1];
  const std::string& out = options.args[2];
  std::string bytes;
  std::string error;
  // Input larger than four times the encrypted text limit is refused while reading; the exact
  // limit is checked below on the converted text.
  if (!platform::files::ReadFile(in, bytes, CBlowFish::kMaxTextLength * 4, &error)) {
    Error(in + ": cannot read (" + error + ")");
    return kNoFile;
  }
  const RVXmlDocument doc = CRVXml::LoadXmlData(bytes, &error);
  if (!doc) {
    Error(in + ": not well-formed XML (" + error + ")");
    return kNotLoaded;
  }
  std::string text;
  // The text that is encrypted is the document serialised again, not the input bytes.
  if (!CRVXml::GetXmlText(doc, text)) {
    Error("out of memory");
    return kNotLoaded;
  }
  const std::string ansi = textutil::Utf8ToCp1252(text);
  // Conversion must round-trip exactly; any character that Windows-1252 cannot store fails here,
  // and only then is the file scanned again to find its line.
  if (textutil::Cp1252ToUtf8(ansi) != text) {
    Error(in + ": line " + std::to_string(LineOfFirstNon1252(text)) +
          " holds a character that Windows-1252 cannot store; use a character reference "
          "such as &#x0151; instead");
    return kNotLoaded;
  }
  // The limit applies to the Windows-1252 bytes, which can be shorter than the UTF-8 text.
  if (ansi.size() > CBlowFish::kMaxTextLength) {
    Error(in + ": too large for an encrypted OEM.xml");
    return kNotLoaded;
  }
  // Only a note: a document element other than <oem> is still encrypted and the exit status is
  // unchanged.
  if (std::string(doc.DocumentElement().Name()) != "oem") {
    Error("note: the document element is <" + doc.DocumentElement().Name() +
          ">; the programs read only <oem>");
  }
  const std::string key = KeyOf(options);
  if (!CRVXml::SaveXmlFile(doc, out.c_str(), true, key.c_str())) {
    Error(out + ": cannot be written");
    return kNoFile;
  }
  // Read it back the way the programs will.
  const std::optional<std::string> back = CBlowFish::DecryptFile2Bstr(out.c_str(), key.c_str());
  if (!back || *back != text) {
    Error(out + ": reading the written file back gave a different text");
    return kNotLoaded;
  }
  return kExitOk;
}

void PrintRecord(const OEM_SETTINGS& settings) {
  // One "name = value" line per value that CSettingsOem::ForEachValue yields for the record.
  CSettingsOem::ForEachValue(settings, [](const std::string& name, const std::string& value) {
    std::printf("%s = %s\n", name.c_str(), value.c_str());
  });
}

int ShowPlain(const std::string& path) {
  std::string bytes;
  std::string error;
  if (!platform::files::ReadFile(path, bytes, CBlowFish::kMaxTextLength * 4, &error)) {
    Error(path + ": cannot read (" + error + ")");
    return kNoFile;
  }
  const RVXmlDocument doc = CRVXml::LoadXmlData(bytes, &error);
  if (!doc) {
    Error(path + ": not well-formed XML (" + error + ")");
    return kNotLoaded;
  }
  CSettingsOem oem("");  // no document of its own: the defaults
  // A result other than 1 means the document has no <oem> element; the defaults are still printed,
  // but the exit status is failure.
  if (oem.LoadFromDocument(doc) != 1) {
    Error(path + ": has no <oem> element - the programs would use the defaults shown below");
    PrintRecord(oem.GetSettings());
    return kNotLoaded;
  }
  PrintRecord(oem.GetSettings());
  return kExitOk;
}

int Show(const Options& options) {
  // Refused as wrong usage (exit 2), since show reads with the default key only.
  if (options.key) return lumo::tools::UsageError(kTool, "show reads OEM.xml with the default key, as the programs do");
  if (options.plain) {
    if (options.args.size() != 2) return lumo::tools::UsageError(kTool, "show --plain needs a FILE");
    return ShowPlain(options.args[1]);
  }
  // Without FILE, the OEM.xml that CSettingsOem::FindDocument finds from oemtool's own folder is
  // used.
  const std::string path = options.args.size() == 2
                               ? options.args[1]
                               : CSettingsOem::FindDocument(platform::folders::ExecutableFolder());
  int status = kExitOk;
  if (!platform::files::IsRegularFile(path)) {
    Error(path + ": no such file - the programs use the built-in defaults shown below");
    status = kNoFile;
  }
  // Built even when the file is missing, so the defaults the programs would use are still printed.
  const CSettingsOem oem(path.c_str());
  // Checked only when the file exists, so a missing file gives one message, not two.
  if (status == kExitOk && !oem.IsLoaded()) {
    Error(path + ": does not decrypt to XML with the default key, or has no <oem> element "
                 "(wrong key or damaged file) - the programs use the built-in defaults shown below");
    status = kNotLoaded;
  }
  // The header goes to stderr, leaving stdout with nothing but the record lines.
  if (status == kExitOk) std::fprintf(stderr, "oemtool: values of %s\n", path.c_str());
  PrintRecord(oem.GetSettings());
  return status;
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app(kDescription);
  lumo::tools::SetupApp(app, kTool);
  app.footer(kFooter);
  app.fallthrough();  // the options may follow the command's arguments
  app.require_subcommand(1);

  Options options;
  std::string key, keyFile;
  CLI::Option* keyOption =
      app.add_option("--key", key, "Use KEY instead of the default key (decrypt and encrypt)")->option_text("KEY");
  CLI::Option* keyFileOption =
      app.add_option("--key-file", keyFile, "Read the key from the first line of PATH")->option_text("PATH");
  // Giving both options is a CLI11 usage error.
  keyOption->excludes(keyFileOption);

  // The subcommands share IN and OUT; only one subcommand is parsed.
  std::string in, out;
  CLI::App* decrypt = app.add_subcommand("decrypt", "FILE: print the plain XML text of an encrypted FILE");
  decrypt->add_option("FILE", in, "An encrypted OEM.xml")->required();
  CLI::App* encrypt = app.add_subcommand(
      "encrypt", "IN OUT: check that IN is well-formed XML whose characters Windows-1252 can store, then write it "
                 "encrypted to OUT (replaced atomically; a read-only OUT stays read-only)");
  encrypt->add_option("IN", in, "Plain XML")->required();
  encrypt->add_option("OUT", out, "The encrypted file")->required();
  CLI::App* show = app.add_subcommand(
      "show", "[FILE]: print the OEM record as the programs see it, one \"name = value\" line per value, "
              "defaults included; without FILE the OEM.xml oemtool itself would use (beside it, else one folder "
              "up). show --plain FILE: the same for a plain OEM.xml, to check a file before \"encrypt\"");
  show->add_option("FILE", in, "OEM.xml");
  show->add_flag("--plain", options.plain, "FILE is plain XML, not yet encrypted");
  CLI::App* help = app.add_subcommand("help", "Print this text");

  if (const std::optional<int> done = lumo::tools::ParseArgs(app, argc, argv)) return *done;
  if (help->parsed()) {
    // app.help() would describe the selected subcommand, "help" itself.
    std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(), stdout);
    return kExitOk;
  }
  // The option's count is tested, not its text, so an explicit empty --key is wrong usage rather
  // than a silent fallback to the default key.
  if (keyOption->count() > 0) {
    if (key.empty()) return lumo::tools::UsageError(kTool, "the key must not be empty");
    options.key = key;
  } else if (keyFileOption->count() > 0) {
    // An unreadable key file fails with status 1, not 2, and ReadKeyFile has already printed the
    // reason.
    if (!ReadKeyFile(keyFile, key)) return kExitFailure;
    options.key = key;
  }
  CLI::App* command = app.get_subcommands().front();
  options.args = {command->get_name()};
  // IN is empty only for show without FILE, which leaves args with one entry, so Show uses
  // FindDocument.
  if (!in.empty()) options.args.push_back(in);
  if (command == encrypt) options.args.push_back(out);
  if (command == decrypt) return Decrypt(options);
  if (command == encrypt) return Encrypt(options);
  // Decrypt and encrypt are handled above and help earlier, so the remaining subcommand is show.
  return Show(options);
}
