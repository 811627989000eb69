// Runs the built oemtool as a person shipping the product would.
#include "support/xml/CBlowFish.h"
#include "tests/xml/XmlTestUtil.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

using xmltest::ReadBytes;
using xmltest::TempDir;
using xmltest::WriteBytes;

namespace {

using Result = testsupport::ToolRun;
using testsupport::Has;

// Runs the built oemtool with args and returns its exit code, stdout and stderr as a ToolRun. The
// stderr file's path lies inside the test's own TempDir.
Result RunTool(const TempDir& dir, const std::vector<std::string>& args) {
  return testsupport::RunProgram(testsupport::BuiltProgram("oemtool"), args, dir / "stderr.txt");
}

// The source has a non-ASCII company short name and a skins mode of 0. Decrypting must give these
// exact bytes back, and show's output is checked for both attributes.
const char* kSource =
    "<?xml version=\"1.0\"?>\n<oem>\n\t<features>\n\t\t<main><company_short name=\"Caf\xC3\xA9\"/></main>\n"
    "\t\t<skins mode=\"0\"/>\n\t</features>\n</oem>\n";

} // namespace

// The help text must name each command, option, the default-key variable and the exit statuses;
// "help" must print the same text as "--help".
TEST(OemTool, HelpDescribesEveryCommandOptionAndExitStatus) {
  TempDir dir;
  const Result r = RunTool(dir, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* part : {"decrypt", "FILE:", "encrypt", "IN OUT:", "show", "[FILE]:", "show --plain FILE",
                           "--key KEY", "--key-file PATH", "--version", "RV_XML_DEFAULT_KEY",
                           "Exit status: 0 success; 1 failure", "2 wrong usage", "Windows-1252"}) {
    EXPECT_TRUE(Has(r.out, part)) << part;
  }
  EXPECT_EQ(RunTool(dir, {"help"}).out, r.out);
  const Result version = RunTool(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(Has(version.out, "oemtool ")) << version.out;
  // Bad usages include an unknown command or option, a missing OUT, --plain outside show, two
  // keys, --key together with --key-file, an empty --key=, a key given to show, and show with two
  // files.
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"frobnicate"}, {"decrypt", "a", "--bogus"}, {"encrypt", "only-in"}, {"decrypt", "--plain", "a"},
      {"decrypt", "a", "--key", "x", "--key", "y"}, {"decrypt", "a", "--key", "x", "--key-file", "k"},
      {"decrypt", "a", "--key="}, {"show", "--key", "k"}, {"show", "--plain"}, {"show", "a", "b"}};
  // Each usage error must exit with 2, print a message starting with "oemtool: " on stderr, and
  // print nothing on stdout.
  for (const auto& args : wrong) {
    const Result usage = RunTool(dir, args);
    EXPECT_EQ(usage.exitCode, 2) << (args.empty() ? "" : args[0]) << ": " << usage.err;
    EXPECT_TRUE(Has(usage.err, "oemtool: ")) << usage.err;
    EXPECT_TRUE(usage.out.empty());
  }
}

TEST(OemTool, EncryptDecryptAndShowRoundTrip) {
  TempDir dir;
  WriteBytes(dir / "src.xml", kSource);

  ASSERT_EQ(RunTool(dir, {"encrypt", dir / "src.xml", dir / "OEM.xml"}).exitCode, 0);
  // The encrypted file is opened again with CBlowFish and RV_XmlDefaultKey, apart from the tool,
  // so the tool's default key and format must match the library's.
  const auto plain = CBlowFish::DecryptFile2Bstr((dir / "OEM.xml").c_str(), RV_XmlDefaultKey().c_str());
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, kSource);
  const Result decrypted = RunTool(dir, {"decrypt", dir / "OEM.xml"});
  EXPECT_EQ(decrypted.exitCode, 0);
  EXPECT_EQ(decrypted.out, kSource);

  const Result shown = RunTool(dir, {"show", dir / "OEM.xml"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_TRUE(Has(shown.out, "main/company_short@name = Caf\xC3\xA9\n"));
  EXPECT_TRUE(Has(shown.out, "skins@mode = 0\n"));
  // show also prints entries that the source never sets (file_browser mode 2, a placeholder for
  // company_long), so unset entries appear with values of their own.
  EXPECT_TRUE(Has(shown.out, "file_browser@mode = 2\n"));
  EXPECT_TRUE(Has(shown.out, "main/company_long@name = #Company name#\n"));
  // show --plain on the source must print exactly what show prints for the encrypted file.
  EXPECT_EQ(RunTool(dir, {"show", "--plain", dir / "src.xml"}).out, shown.out);

  // The key file ends in a newline, yet --key=from-a-file decrypts the result, so the trailing
  // newline is not part of the key.
  WriteBytes(dir / "key.txt", "from-a-file\n");
  ASSERT_EQ(RunTool(dir, {"encrypt", dir / "src.xml", dir / "own.xml", "--key-file", dir / "key.txt"}).exitCode, 0);
  EXPECT_EQ(RunTool(dir, {"decrypt", dir / "own.xml", "--key=from-a-file"}).out, kSource);
}

TEST(OemTool, FailuresHaveMessagesAndExitCodes) {
  TempDir dir;
  WriteBytes(dir / "src.xml", kSource);
  ASSERT_EQ(RunTool(dir, {"encrypt", dir / "src.xml", dir / "other.xml", "--key", "other"}).exitCode, 0);
  const std::string cipher = ReadBytes(dir / "other.xml");
  WriteBytes(dir / "cut.xml", cipher.substr(0, 20));
  WriteBytes(dir / "bad.xml", "<oem><features></oem>");
  WriteBytes(dir / "wide.xml", "<?xml version=\"1.0\"?>\n<oem>\n<x a=\"?\xC5\x91\"/></oem>");

  struct Row { std::vector<std::string> args; int exitCode; const char* message; };
  const Row rows[] = {
      {{"decrypt", dir / "missing.xml"}, 1, "no such file"},
      {{"show", dir / "missing.xml"}, 1, "no such file"},
      {{"encrypt", dir / "missing.xml", dir / "out.xml"}, 1, "cannot read"},
      {{"decrypt", dir / "other.xml"}, 1, "wrong key or damaged file"},
      {{"show", dir / "other.xml"}, 1, "wrong key or damaged file"},
      {{"decrypt", dir / "cut.xml", "--key", "other"}, 1, "wrong key or damaged file"},
      {{"decrypt", dir / "src.xml"}, 1, "plain XML, not an encrypted file"},
      {{"encrypt", dir / "bad.xml", dir / "out.xml"}, 1, "not well-formed XML"},
      {{"encrypt", dir / "wide.xml", dir / "out.xml"}, 1, "line 3 holds a character"},
      {{"encrypt", dir / "src.xml", dir / "no/such/folder/out.xml"}, 1, "cannot be written"},
  };
  // Each failure must exit with 1 and put its message on stderr; the file name is streamed to name
  // the failing row.
  for (const auto& row : rows) {
    const Result r = RunTool(dir, row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.args[0] << " " << row.args[1] << ": " << r.err;
    EXPECT_TRUE(Has(r.err, row.message)) << r.err;
  }
  // No failed encrypt may leave out.xml behind, not even the ones that got as far as checking the
  // XML.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.xml"));
  // Whatever went wrong, show still prints the record the programs would use.
  EXPECT_TRUE(Has(RunTool(dir, {"show", dir / "other.xml"}).out, "main/company_short@name = #Short company name#"));
}

// With no FILE, show reads the file found beside the tool and prints the values set there.
TEST(OemTool, ShowFindsTheShippedFileBesideIt) {
  TempDir dir;
  const Result r = RunTool(dir, {"show"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "tv_app/module/executable@name = NorvelDVR\n"));
  EXPECT_TRUE(Has(r.out, "tv_app/module/name@name = Palisade\n"));
  EXPECT_TRUE(Has(r.out, "lumo@mode = 1\n"));
}
