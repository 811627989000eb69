/*
 * Unit tests for the channel database records. They cover media type and locator enum names,
 * record defaults, the Validate rules of tuning spaces, locators and tune requests, the three JSON
 * key builders, FillChannel, station matching, database keys, capped text fields and the 32
 * substream slots. Helper functions build one record of each kind that passes Validate, and each
 * table row changes one thing to see Validate fail or pass. In these records -2 marks a field as
 * not set, which Validate rejects where the field is required, while -1 passes in the cases shown.
 */
#include "channels/database/ChannelKeys.h"
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVLocator.h"
#include "channels/database/CRVTunerequest.h"
#include "channels/database/CRVTuningspace.h"
#include "channels/database/LocatorEnums.h"
#include "support/text/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(MediaTypeNames, LongAndShortFormsIncludingUnknown) {
  // A second argument of 0 gives the long constant name, while 1 or 7 gives the short one. -2 is
  // named NOT_VALID, and 11 is past the known types.
  EXPECT_STREQ(GetMediaTypeName(5, 0), "RVDVR_MEDIATYPE_DVBS");
  EXPECT_STREQ(GetMediaTypeName(5, 1), "DVB-S");
  EXPECT_STREQ(GetMediaTypeName(1, 1), "TV-ANALOG");
  EXPECT_STREQ(GetMediaTypeName(-2, 1), "NOT_VALID");
  EXPECT_STREQ(GetMediaTypeName(11, 0), "unknown RVDVR_MEDIATYPE");
  EXPECT_STREQ(GetMediaTypeName(11, 7), "UNKNOWN");
}

TEST(LocatorEnums, ModulationNameTurnsBackIntoItsFirstValue) {
  // Several values share one name, so turning a name back gives the first value that carries it:
  // QPSK is the name of 31 but reads back as 20. Value 21 has no name, and an unknown name gives
  // 0.
  EXPECT_STREQ(RV_ModulationName(31), "QPSK");
  EXPECT_STREQ(RV_ModulationName(12), "QAMAuto");
  EXPECT_STREQ(RV_ModulationName(21), "");
  EXPECT_EQ(RV_ModulationFromName("QAMAuto"), 4);
  EXPECT_EQ(RV_ModulationFromName("QPSK"), 20);
  EXPECT_EQ(RV_ModulationFromName("8PSK"), 27);
  EXPECT_EQ(RV_ModulationFromName("QAM256"), 11);
  EXPECT_EQ(RV_ModulationFromName("nonsense"), 0);
  EXPECT_EQ(RV_PolarisationFromName("CircularRight"), 4);
  EXPECT_STREQ(RV_DeliverySystemName(2), "DVBS2");
  EXPECT_STREQ(RV_DeliverySystemName(3), "");
}

TEST(LocatorEnums, FecPairs) {
  const struct {
    int value, num, den;
  } rows[] = {{1, 1, 2}, {4, 3, 5}, {7, 5, 11}, {8, 7, 8}, {9, 6, 7}, {10, 8, 9}, {11, 9, 10}};
  for (const auto& r : rows) {
    // n and d start at -5, so a pass shows both were written. Each pair must also map back to its
    // value.
    int n = -5, d = -5;
    EXPECT_TRUE(RV_FecRatePair(r.value, n, d)) << r.value;
    EXPECT_EQ(n, r.num) << r.value;
    EXPECT_EQ(d, r.den) << r.value;
    EXPECT_EQ(RV_FecRateFromPair(r.num, r.den), r.value);
  }
  int n = 1, d = 1;
  // -1 and 12 return false, and a pair that is not in the table gives -1.
  EXPECT_FALSE(RV_FecRatePair(-1, n, d));
  EXPECT_FALSE(RV_FecRatePair(12, n, d));
  EXPECT_EQ(RV_FecRateFromPair(1, 4), -1);
}

TEST(Records, InitDefaults) {
  // The constructor fills in defaults for the type, such as the DVB-S band frequencies. Init with
  // 0 clears them again and leaves an empty name.
  CRVTuningspace sat(RVDVR_MEDIATYPE_DVBS);
  EXPECT_EQ(sat.Name, "DVB-S");
  EXPECT_EQ(sat.DvbS.LowBandFreqKHz, 9750000);
  EXPECT_EQ(sat.DvbS.SwitchFreqKHz, 11700000);
  sat.Init(RVDVR_MEDIATYPE_DVBS, 0);
  EXPECT_TRUE(sat.Name.empty());
  EXPECT_EQ(sat.DvbS.HighBandFreqKHz, 0);
  // The undefined type -2 gets a placeholder name, no key and system type 0.
  CRVTuningspace undefined(-2);
  EXPECT_EQ(undefined.Name, "Undefined tuningspace");
  EXPECT_EQ(undefined.Key, RV_NO_KEY);
  EXPECT_EQ(undefined.SystemType, 0);
  EXPECT_EQ(CRVTuningspace(RVDVR_MEDIATYPE_ATSC).Atsc.MinPhysicalChannel, -2);

  EXPECT_EQ(CRVLocator(RVDVR_MEDIATYPE_TV_ANALOG).Params.Analog.CountryCode, 49);
  EXPECT_EQ(CRVLocator(RVDVR_MEDIATYPE_DAB_TDMB).Params.Dab.Channel, 0);
  EXPECT_EQ(CRVLocator(RVDVR_MEDIATYPE_DVBS).Params.DvbS.DeliverySystem, -2);
  EXPECT_EQ(CRVLocator(RVDVR_MEDIATYPE_FILE).Params.Slots[0], 0);

  CRVTunerequest t(RVDVR_MEDIATYPE_ATSC);
  EXPECT_EQ(t.Params.Atsc.MinorChannel, -2);
  EXPECT_EQ(t.LogoDir, "default");
  EXPECT_EQ(t.IsoLanguage, "---");
  EXPECT_EQ(t.LastSeen, -2);
  // Magic starts at 0xFFFFFFFF. For tuning spaces it becomes RV_RECORD_MAGIC only when Validate
  // passes.
  EXPECT_EQ(t.Magic, 0xFFFFFFFFu);
  EXPECT_EQ(t.Substreams.UsedCount(), 0u);
}

CRVTuningspace ValidTuningspace(int type) {
  CRVTuningspace ts(type);
  ts.Key = 1;
  // ATSC needs its channel bounds set. A bound of -1 counts as set; -2 does not.
  if (type == RVDVR_MEDIATYPE_ATSC) ts.Atsc = {-1, 0, 0, 0};
  return ts;
}

CRVLocator ValidLocator(int type) {
  CRVLocator loc(type);
  loc.Key = 2;
  loc.TuningspaceKey = 1;
  // Every slot is set to 0 so that no -2 default is left. Slot 0 gets the carrier frequency, which
  // FillChannel later reports as Frequency.
  for (int& slot : loc.Params.Slots) slot = 0;
  loc.Params.Slots[0] = 11494000;
  if (type == RVDVR_MEDIATYPE_DVBS) loc.Params.DvbS.DeliverySystem = RV_DELIVERY_DVBS2;
  return loc;
}

CRVTunerequest ValidTunerequest(int type) {
  CRVTunerequest t(type);
  t.Key = 3;
  t.LocatorKey = 2;
  t.Name = "Das Erste";
  t.ServiceType = 2;
  t.Active = 2;
  t.SignalStrength = 80;
  t.ONID = 1;
  t.SID = 28106;
  t.TSID = 1101;
  if (type == RVDVR_MEDIATYPE_TV_ANALOG) t.Params.Analog.CarrierFrequency = 471250;
  if (type == RVDVR_MEDIATYPE_ATSC) t.Params.Atsc = {7, 1};
  return t;
}

TEST(Validation, TuningspaceRules) {
  const struct {
    const char* what;
    int type;
    std::function<void(CRVTuningspace&)> change;
    int expected;
  } rows[] = {
      {"valid DVB-S", 5, [](CRVTuningspace&) {}, 1},
      {"valid ATSC with -1 bound", 3, [](CRVTuningspace&) {}, 1},
      {"no key", 5, [](CRVTuningspace& t) { t.Key = RV_NO_KEY; }, 0},
      {"empty name", 4, [](CRVTuningspace& t) { t.Name = ""; }, 0},
      {"file system", 7, [](CRVTuningspace&) {}, 0},
      {"not defined", 0, [](CRVTuningspace&) {}, 0},
      {"ATSC bound not set", 3, [](CRVTuningspace& t) { t.Atsc.MaxPhysicalChannel = -2; }, 0},
  };
  for (const auto& r : rows) {
    CRVTuningspace ts = ValidTuningspace(r.type);
    // Gives every type a name, so that only the row's change can make Validate fail.
    if (ts.Name.empty()) ts.Name = "x";
    r.change(ts);
    // Validate returns the result and also stores it in Valid. Magic becomes RV_RECORD_MAGIC only
    // on success and stays 0xFFFFFFFF otherwise.
    EXPECT_EQ(ts.Validate(), r.expected) << r.what;
    EXPECT_EQ(ts.Valid, r.expected) << r.what;
    EXPECT_EQ(ts.Magic, r.expected == 1 ? RV_RECORD_MAGIC : 0xFFFFFFFFu) << r.what;
  }
}

TEST(Validation, LocatorRulesPerSystem) {
  const struct {
    const char* what;
    int type;
    int slot;  // set to -2; -1 = no change
    int expected;
  } rows[] = {
      {"analog ok", 1, -1, 1}, {"analog carrier", 1, 0, 0},   {"dab carrier", 2, 0, 0},
      {"atsc ok", 3, -1, 1},   {"atsc physical", 3, 4, 0},    {"atsc fec", 3, 3, 0},
      {"dvbc ok", 4, -1, 1},   {"dvbc modulation free", 4, 2, 1}, {"dvbc symbol rate", 4, 3, 0},
      {"dvbs tsid", 5, 1, 0},  {"dvbs fec free", 5, 4, 1},    {"dvbs polarisation", 5, 5, 0},
      {"dvbt bandwidth", 6, 2, 0}, {"dvbt tsid", 6, 1, 0},    {"file", 7, -1, 0},
  };
  for (const auto& r : rows) {
    CRVLocator loc = ValidLocator(r.type);
    // Slots mean different things per system. For DVB-C, slot 2 (modulation) may stay unset, and
    // so may slot 4 (FEC) for DVB-S. DVB-T's bandwidth in slot 2 and the TSID in slot 1 of DVB-S
    // and DVB-T are required. File locators never validate.
    if (r.slot >= 0) loc.Params.Slots[r.slot] = -2;
    EXPECT_EQ(loc.Validate(), r.expected) << r.what;
  }
  CRVLocator orphan = ValidLocator(4);
  // A locator without a tuning space key fails even when its parameters pass.
  orphan.TuningspaceKey = RV_NO_KEY;
  EXPECT_EQ(orphan.Validate(), 0);
}

TEST(Validation, DvbsDeliverySystemFillIn) {
  const struct {
    int modulation, delivery, wantModulation, wantDelivery;
  } rows[] = {
      {RV_MODULATION_8PSK, -2, RV_MODULATION_8PSK, RV_DELIVERY_DVBS2},
      {RV_MODULATION_8VSB, -1, RV_MODULATION_8PSK, RV_DELIVERY_DVBS2},
      {RV_MODULATION_QAM16, -2, RV_MODULATION_QPSK, RV_DELIVERY_DVBS},
      {-1, -1, RV_MODULATION_QPSK, RV_DELIVERY_DVBS},
      {RV_MODULATION_QAM16, RV_DELIVERY_AUTO, RV_MODULATION_QAM16, RV_DELIVERY_AUTO},  // set: kept
  };
  // When the delivery system is -2 or -1, Validate derives it from the modulation. 8PSK, and also
  // 8VSB, become 8PSK on DVB-S2; anything else becomes QPSK on DVB-S. A delivery system that is
  // already set leaves both fields as they are.
  for (const auto& r : rows) {
    CRVLocator loc = ValidLocator(5);
    loc.Params.DvbS.Modulation = r.modulation;
    loc.Params.DvbS.DeliverySystem = r.delivery;
    ASSERT_EQ(loc.Validate(), 1);
    EXPECT_EQ(loc.Params.DvbS.Modulation, r.wantModulation) << r.modulation;
    EXPECT_EQ(loc.Params.DvbS.DeliverySystem, r.wantDelivery) << r.modulation;
  }
}

TEST(Validation, TunerequestRules) {
  const struct {
    const char* what;
    int type;
    std::function<void(CRVTunerequest&)> change;
    int expected;
  } rows[] = {
      {"dvb-s ok", 5, [](CRVTunerequest&) {}, 1},
      {"triple all 0xFFFF", 5, [](CRVTunerequest& t) { t.ONID = t.SID = t.TSID = 0xFFFF; }, 0},
      {"triple all 0xFFFE", 4, [](CRVTunerequest& t) { t.ONID = t.SID = t.TSID = 0xFFFE; }, 0},
      {"triple all 0", 6, [](CRVTunerequest& t) { t.ONID = t.SID = t.TSID = 0; }, 0},
      {"triple partly 0", 6, [](CRVTunerequest& t) { t.ONID = 0; }, 1},
      {"analog without triple", 1, [](CRVTunerequest& t) { t.ONID = t.SID = t.TSID = 0; }, 1},
      {"analog carrier", 1, [](CRVTunerequest& t) { t.Params.Analog.CarrierFrequency = -2; }, 0},
      {"atsc minor", 3, [](CRVTunerequest& t) { t.Params.Atsc.MinorChannel = -2; }, 0},
      {"streaming", 8, [](CRVTunerequest& t) { t.ONID = t.SID = t.TSID = 0; }, 1},
      {"media type 9", 9, [](CRVTunerequest&) {}, 0},
      {"service type not set", 5, [](CRVTunerequest& t) { t.ServiceType = -2; }, 0},
      {"active -1", 5, [](CRVTunerequest& t) { t.Active = -1; }, 1},
      {"signal not set", 5, [](CRVTunerequest& t) { t.SignalStrength = -2; }, 0},
      {"empty name", 5, [](CRVTunerequest& t) { t.Name = ""; }, 0},
      {"no locator", 5, [](CRVTunerequest& t) { t.LocatorKey = RV_NO_KEY; }, 0},
  };
  // A DVB triple of all 0xFFFF, all 0xFFFE or all 0 fails, but a single 0 among real values
  // passes. Analogue (1) and streaming (8) requests need no triple, and media type 9 fails. Active
  // -1 is accepted, while service type and signal strength must be set.
  for (const auto& r : rows) {
    CRVTunerequest t = ValidTunerequest(r.type);
    r.change(t);
    EXPECT_EQ(t.Validate(), r.expected) << r.what;
  }
}

TEST(JsonKeys, TextsOfTheThreeBuilders) {
  char text[17];
  std::uint64_t key = 0;
  CRVLocator sat = ValidLocator(5);
  sat.Params.DvbS.TSID = 1101;
  sat.Params.DvbS.Polarisation = RV_POLARISATION_HORIZONTAL;
  // The locator key shows the frequency 11494000 as AF6270 and the TSID 1101 as 044D in hex.
  // Changing only the polarisation changes only the byte after the TSID.
  ASSERT_EQ(MakeLocatorJsonKey(&sat, &key, text), 0);
  EXPECT_STREQ(text, "00AF6270044D00FF");
  EXPECT_EQ(key, 0x00AF6270044D00FFull);
  sat.Params.DvbS.Polarisation = RV_POLARISATION_CIRCULAR_RIGHT;
  MakeLocatorJsonKey(&sat, &key, text);
  EXPECT_STREQ(text, "00AF6270044D03FF");

  CRVLocator cable = ValidLocator(4);
  cable.Params.DvbC.CarrierFrequency = 346000;
  cable.Params.DvbC.TSID = 0x41;
  MakeLocatorJsonKey(&cable, &key, text);
  // For cable, 346000 kHz is 054790 and TSID 0x41 is 0041, followed by FFFF.
  EXPECT_STREQ(text, "000547900041FFFF");

  CRVTuningspace astra = ValidTuningspace(5);
  astra.DvbS.OrbitalPosition = 192;
  MakeTuningspaceJsonKey(&astra, &key, text);
  // The orbital position 192 is the C0 byte. Setting DiSEqC option 1 and position 2 replaces the
  // next two FF bytes with 01 and 02.
  EXPECT_STREQ(text, "00040000C0FFFFFF");
  astra.DvbS.DiseqcOption = 1;
  astra.DvbS.DiseqcPosition = 2;
  MakeTuningspaceJsonKey(&astra, &key, text);
  EXPECT_STREQ(text, "00040000C00102FF");
  CRVTuningspace terrestrial = ValidTuningspace(6);
  MakeTuningspaceJsonKey(&terrestrial, &key, text);
  EXPECT_STREQ(text, "000200FFFFFFFFFF");

  CRVTuningspace atsc = ValidTuningspace(3);
  atsc.JsonKey = 42;
  // ATSC spaces get no JSON key: the call returns -100 and leaves the output at 42. A null record
  // returns -1.
  EXPECT_EQ(MakeTuningspaceJsonKey(&atsc, &atsc.JsonKey), -100);
  EXPECT_EQ(atsc.JsonKey, 42u);
  EXPECT_EQ(MakeTuningspaceJsonKey(nullptr, &key), -1);

  const struct {
    int serviceType, videoType, videoFormat;
    const char* text;
  } rows[] = {
      {2, 1, 3, "0001036E010301FF"}, {3, 2, 2, "0001036E020202FF"}, {5, -2, -2, "0001036E030001FF"},
      {6, -2, 1, "0001036E030102FF"}, {9, -2, 4, "0001036E050001FF"}, {10, -2, -2, "0001036E000002FF"},
      {0, 2, 0, "0001036E000001FF"},
  };
  // Service type, video type and video format together set the three bytes after ONID 0001 and SID
  // 036E. Service types 5 and 6 share the first of them, and unset video fields still give a
  // defined byte.
  for (const auto& r : rows) {
    CRVTunerequest t = ValidTunerequest(5);
    t.SID = 0x036E;
    t.ServiceType = r.serviceType;
    t.VideoType = r.videoType;
    t.VideoFormat = r.videoFormat;
    ASSERT_EQ(MakeTunerequestJsonKey(&t, &key, text), 0);
    EXPECT_STREQ(text, r.text) << r.serviceType;
  }
  CRVTunerequest analog = ValidTunerequest(1);
  // Analogue requests get no JSON key and return -100.
  EXPECT_EQ(MakeTunerequestJsonKey(&analog, &key), -100);
}

TEST(Channel, FillChannelCombinedKeyAndLastSeenText) {
  CRVTuningspace ts = ValidTuningspace(5);
  ts.DvbS.OrbitalPosition = 192;
  CRVLocator loc = ValidLocator(5);
  loc.Params.DvbS.TSID = 1101;
  loc.Params.DvbS.Polarisation = RV_POLARISATION_HORIZONTAL;
  CRVTunerequest t = ValidTunerequest(5);
  t.LogicalChannelNumber = 7;
  CRVChannel ch;
  // Without a tuning space FillChannel returns -1.
  EXPECT_EQ(FillChannel(&t, &loc, nullptr, &ch), -1);
  ASSERT_EQ(FillChannel(&t, &loc, &ts, &ch), 0);
  EXPECT_EQ(ch.Frequency, 11494000);
  // Key is the request's key, 3, while LocatorKey is the locator's JSON key, not its key 2.
  EXPECT_EQ(ch.Key, 3u);
  // LastSeen -2 gives "---", and a set time such as 0 below gives a 19-character text.
  EXPECT_EQ(ch.LastSeenText, "---");
  // CombinedKey joins the three 16-character JSON keys of tuning space, locator and request, in
  // that order.
  EXPECT_EQ(ch.CombinedKey, "00040000C0FFFFFF00AF6270044D00FF00016DCA010001FF");
  EXPECT_EQ(ch.LocatorKey, 0x00AF6270044D00FFull);
  EXPECT_EQ(ch.LogicalChannelNumber, 7);

  t.LastSeen = 0;
  FillChannel(&t, &loc, &ts, &ch);
  EXPECT_EQ(ch.LastSeenText.size(), 19u);
  CRVChannel copy;
  copy = ch;
  // Equality covers TunerequestKey, so flipping its lowest bit makes the copies differ.
  EXPECT_TRUE(copy == ch);
  copy.TunerequestKey ^= 1;
  EXPECT_FALSE(copy == ch);

  CRVTunerequest file = ValidTunerequest(7);
  CRVChannel fileChannel;
  FillChannel(&file, &loc, &ts, &fileChannel);
  // A file request leaves CombinedKey empty.
  EXPECT_TRUE(fileChannel.CombinedKey.empty());
}

TEST(Keys, HasDvbTripleAndSameStationOrder) {
  // Mixed 0xFFFF and 0xFFFE parts count as a triple, while all zeros do not.
  EXPECT_TRUE(HasDvbTriple(0xFFFF, 0xFFFF, 0xFFFE));
  EXPECT_FALSE(HasDvbTriple(0, 0, 0));

  CRVTunerequest a = ValidTunerequest(5), b = ValidTunerequest(1);
  b.ONID = b.SID = b.TSID = 0;
  // b has no triple, so the two do not match until a shared IdWstX26 links them.
  EXPECT_FALSE(a.IsSameStation(b));
  a.IdWstX26 = b.IdWstX26 = 0x1234;
  EXPECT_TRUE(a.IsSameStation(b));
  // A shared station id decides before differing teletext ids.
  a.IdWstX26 = 1;
  a.LumoID = b.LumoID = 99;
  EXPECT_TRUE(a.IsSameStation(b));
  // Once LumoID differs and IdWstX26 is 0 on one side, the DVB triple decides. A default request
  // shares none of the three.
  b = a;
  b.LumoID = 0;
  a.IdWstX26 = 0;
  EXPECT_TRUE(a.IsSameStation(b));  // the triple
  EXPECT_FALSE(b.IsSameStation(CRVTunerequest(5)));
}

TEST(Keys, DatabaseKeyCarriesTheNameHash) {
  const std::uint64_t key = MakeDatabaseKey("AB");
  // The upper 32 bits hold the name hash. For "AB" it is 65 * 33 + 66: the two character codes
  // folded with a factor of 33.
  EXPECT_EQ(key >> 32, (65u * 33u) + 66u);
  EXPECT_EQ(DatabaseKeyNameHash("\xC3\xA4"), 0xE4u);  // one UTF-16 unit
}

TEST(Texts, FieldsKeepTheirCapacityAtACharacterBoundary) {
  CRVTunerequest t;
  t.Name = std::string(300, 'x');
  t.OriginalName = std::string(300, 'y');
  // Name keeps at most 255 bytes and OriginalName 259. Longer text is cut rather than rejected.
  EXPECT_EQ(t.Name.size(), 255u);
  EXPECT_EQ(t.OriginalName.size(), 259u);
  // A pair of surrogates that would straddle the limit is left out whole.
  t.Name = std::string(254, 'x') + "\xF0\x9F\x93\xBA";
  // The four-byte UTF-8 sequence would end past 255, so it is dropped whole and the text stays
  // valid UTF-8.
  EXPECT_EQ(t.Name.str(), std::string(254, 'x'));
  EXPECT_TRUE(textutil::IsValidUtf8(t.Name.str()));
}

TEST(Substreams, SlotsFreeUntilUsedAndBoundedToThirtyTwo) {
  RVSubstreamSlots slots;
  // A slot counts as used once Category is non-zero. Setting Category back to 0 frees the slot,
  // and FirstFree returns it again.
  EXPECT_FALSE(slots[31].Used());
  for (int i = 0; i < 32; ++i) {
    RV_SUBSTREAM* s = slots.FirstFree();
    ASSERT_NE(s, nullptr);
    s->Category = 2;
  }
  EXPECT_EQ(slots.FirstFree(), nullptr);
  // With all 32 slots filled, FirstFree gives null, and index 32 is out of range.
  EXPECT_EQ(slots.At(32), nullptr);
  slots.At(5)->Category = 0;
  EXPECT_EQ(slots.FirstFree(), slots.At(5));
}

} // namespace
