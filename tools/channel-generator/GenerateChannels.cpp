// lumo-channel-generator: writes a made-up channel database of N services for
// tests, benchmarks and fuzz seeds.
#include "channels/database/CRVChannelDatabase.h"
#include "tools/channel-generator/ChannelGenerator.h"
#include "tools/common/ToolCli.h"

#include <string>

int main(int argc, char** argv) {
  CLI::App app{"Writes a made-up channel database (satellite, cable and terrestrial services)."};
  lumo::tools::SetupApp(app, "lumo-channel-generator");
  std::string output;
  std::size_t services = 1000;
  std::uint32_t seed = 1;
  bool analog = false;
  app.add_option("OUTPUT", output, "File to write; the format follows its extension (.json)")->required();
  app.add_option("-n,--services", services, "Number of services")->capture_default_str();
  app.add_option("--seed", seed, "Seed; the same seed gives the same database")->capture_default_str();
  app.add_flag("--analog", analog, "Add analogue services as well (not kept by JSON files)");
  // A value means argument handling has already ended the run, and it is the exit code.
  if (auto r = lumo::tools::ParseArgs(app, argc, argv)) return *r;

  CRVChannelDatabase db;
  // Brace initialisation follows the option struct's member order: services, seed, includeAnalog.
  GenerateDatabase(db, {services, seed, analog});
  // A case-sensitive match on the last five characters: out.json gives format 1, out.xml or a name
  // shorter than five characters gives 0.
  const int format = output.size() >= 5 && output.compare(output.size() - 5, 5, ".json") == 0 ? 1 : 0;
  const int hr = db.SaveToFile(format, output.c_str());
  // Any non-zero result is a failure; its text from RV_ChannelResultText goes into the error
  // message.
  if (hr != 0) {
    lumo::tools::PrintError("lumo-channel-generator", output + ": " + RV_ChannelResultText(hr));
    return lumo::tools::kExitFailure;
  }
  return lumo::tools::kExitOk;
}
