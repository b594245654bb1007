// ncumachine list: one detection job of the web agent on the machine, then the file it wrote.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent.h"
#include "webagent/job_run.h"

namespace {

struct Job_Name {
  const char* name;
  int job;
};
constexpr Job_Name kJobs[] = {{"drivers", 1}, {"software", 2}, {"winupdate", 3}, {"sysinfo", 4}};

// A list nested deeper than this is printed without indentation: the indentation of every
// line grows with its depth, so the whole would grow with the square of the depth.
constexpr int kIndentDepthMax = 64;

// How deep the document's elements nest, counted without recursion up to limit + 1.
int depth_over(const pugi::xml_node& doc, int limit) {
  int depth = 0, deepest = 0;
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.first_child()) {
      n = n.first_child();
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) break;
      continue;
    }
    while (n != doc && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (n == doc) break;
    n = n.next_sibling();
  }
  return deepest;
}

int job_of(const std::string& word) {
  for (const auto& j : kJobs)
    if (plat::iequals(word, j.name) || word == std::to_string(j.job)) return j.job;
  return 0;
}

}  // namespace

// ncumachine list JOB [online]: JOB is drivers, software, winupdate or sysinfo (or 1 to 4);
// "online" lets the catalogue merges offer updates still to be downloaded.
int cmd_list(const std::vector<std::string>& args) {
  const int job = args.empty() ? 0 : job_of(args[0]);
  if (job == 0 || args.size() > 2 || (args.size() == 2 && args[1] != "online")) {
    std::cerr << "usage: ncumachine [-m DIR] list drivers|software|winupdate|sysinfo [online]\n";
    return 2;
  }
  // The agent lies in the install folder, which is its program folder.
  std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  if (inst.empty()) {
    std::cerr << "ncumachine: the settings file names no install folder ([autoplay] inst_path)\n";
    return 1;
  }
  common::App_Path_Set(inst);
  webagent::Agent a;
  const std::string file = webagent::Detect_Job_Run(a, job, args.size() == 2);
  plat::XmlDoc doc;
  if (!doc.load(file)) {
    std::cerr << "ncumachine: the job wrote no readable " << file << "\n";
    return 1;
  }
  std::cout << file << "\n";
  const bool indent = depth_over(doc.doc(), kIndentDepthMax) <= kIndentDepthMax;
  doc.doc().save(std::cout, "  ", (indent ? pugi::format_indent : pugi::format_raw) | pugi::format_no_declaration);
  if (!indent) std::cout << "\n";
  return 0;
}
