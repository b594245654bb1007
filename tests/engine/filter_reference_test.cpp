// The filter's indexes against the plain reading of its rules: the same generated catalogue
// filtered by a walk over the device table for every driver record, a walk over the list for
// every record and a lookup of the before-condition by id for every record placed.

#include <gtest/gtest.h>

#include "catalogue_gen.h"
#include "common/mod_str_Ver.h"
#include "engine/before_condition.h"
#include "engine/getversion.h"
#include "engine/update_filter.h"
#include "engine_fixtures.h"
#include "platform/registry.h"
#include "platform/text.h"

using namespace engine;

namespace {

std::string up(const pugi::xml_node& n, const char* a) { return plat::ascii_upper(n.attribute(a).value()); }

bool reference_replaces(const std::string& r, const std::string& e, int v) {
  const bool e012 = e == "0" || e == "1" || e == "2";
  if (r == "0" && e == "0") return v == 1;
  if (r == "0" && (e == "1" || e == "2")) return v >= 0;
  if (r == "1" && e012) return v >= 0;
  if (r == "2" && (e == "0" || e == "2")) return v == 1;
  if (r == "2" && e == "1") return v >= 0;
  return false;
}

bool reference_instr(const std::string& hay, const std::string& needle) {
  return needle.empty() ? !hay.empty() : hay.find(needle) != std::string::npos;
}

// The driver rule device by device, in table order.
bool reference_driver(const Engine& e, const pugi::xml_node& rec, std::string* key) {
  const std::string field = rec.attribute("up_typever_field").value();
  const std::string patch = rec.attribute("up_patch").value();
  for (const auto& dev : e.Devices) {
    std::string k;
    if (!Device_Detect_Match(dev, rec.attribute("up_typevds").value(), &k)) continue;
    if (field != "0" && dev.Version != "0" && !reference_instr(field, dev.Version)) continue;
    const int v = common::Version_Compare(rec.attribute("up_typever").value(), dev.Version);
    if (v == 1 || (v == 0 && (patch == "0" || patch == "1" || patch == "2"))) {
      *key = k;
      return true;
    }
  }
  return false;
}

std::vector<std::string> reference_filter(Engine& e) {
  plat::XmlDoc cat, list;
  cat.load(Data_File_Path(e, kUpTempXml));
  list.load_xml(kEmptyDataXml);
  for (const auto& r : cat.select_all("//user_update")) {
    const auto rec = r.node();
    const std::string id = rec.attribute("up_listid").value();
    std::string key;
    if (id.empty() || !Update_Record_Fits(e, rec)) continue;
    const std::string type = up(rec, "up_type");
    if (!(type == "D" ? reference_driver(e, rec, &key) : Update_Record_Applies(e, rec, &key))) continue;
    pugi::xml_node earlier;
    for (const auto& p : list.select_all("//user_update")) {
      const auto old = p.node();
      const bool same = type == "D" ? up(old, "up_typevds").find(key) != std::string::npos &&
                                          up(rec, "up_typevds").find(key) != std::string::npos
                        : type == "S" ? up(old, "up_typevds") == up(rec, "up_typevds")
                                      : up(old, "up_typevds") == up(rec, "up_typevds") &&
                                            up(old, "up_listid") == up(rec, "up_listid");
      if (same) {
        earlier = old;
        break;
      }
    }
    if (earlier) {
      if (type == "W") continue;
      const int v = common::Version_Compare(rec.attribute("up_typever").value(),
                                            earlier.attribute("up_typever").value());
      if (!reference_replaces(rec.attribute("up_patch").value(), earlier.attribute("up_patch").value(), v)) continue;
    }
    // The condition read by the lookup of the id in the catalogue (the file does not change
    // during the run, so the loaded copy answers as the file would).
    if (Before_Condition_Eval(e, Update_Record_Find(cat.doc(), id)) != Before_Result::Holds) continue;
    if (earlier) {
      list.root().insert_copy_before(rec, earlier);
      list.root().remove_child(earlier);
    } else {
      list.root().append_copy(rec);
    }
  }
  std::vector<std::string> ids;
  for (const auto& n : list.select_all("//user_update")) ids.push_back(n.node().attribute("up_listid").value());
  return ids;
}

TEST(UpdateFilter, IndexesGiveTheResultOfThePlainWalk) {
  for (unsigned seed : {1u, 2u, 3u}) {
    enginetest::Rig rig;
    // More than 64 devices: the device index keeps its sets in words of 64.
    const auto g = ncutest::Generate_Machine(500, 150, seed, 60);
    ASSERT_TRUE(plat::reg_import(g.registry));
    for (int i = 0; i < 300; i += 5) rig.machine.write("C:\\WINDOWS\\gen" + std::to_string(i) + ".exe", "x");
    rig.write("driver.xml", g.driver_xml);
    rig.write("up_temp.xml", g.catalogue_xml);
    Device_List_Load(rig.e);
    ASSERT_EQ(rig.e.Devices.size(), 150u);

    const auto want = reference_filter(rig.e);
    ASSERT_TRUE(Update_List_Filter(rig.e));
    EXPECT_EQ(enginetest::List_Ids(rig.path("up_down.xml")), want) << "seed " << seed;
    EXPECT_GT(want.size(), 40u);  // the catalogue exercises the rules, not only the base tests
  }
}

}  // namespace
