#pragma once
// The work of the Run class's members. The class (classes.cpp) converts the page's arguments
// to these values, calls one function per member on the agent state of the page's thread,
// writes the in/out arguments back to the page and gives the result. A left-out optional
// argument arrives as 0 or "". Every member succeeds towards the page; failures are shown
// to the user and reported through the results.

#include <cstdint>
#include <string>

#include "webagent/agent.h"

namespace webagent::runs {

int16_t Install_Exe(Agent& a, int16_t dev_type, const std::string& detect_val, int16_t P_no);
void Setup_All(Agent& a, int16_t& dev_type, std::string& Setuplist_str, int16_t wheresetup);
void Run(Agent& a, std::string& dn_id, std::string& dev_type, const std::string& hw_id,
         const std::string& setup_detect);
int16_t RunFromNetwork(Agent& a, std::string& dn_id, std::string& dev_type, const std::string& hw_id,
                       const std::string& setup_detect);
void Run1(Agent& a, std::string& fname);
void shellexe(Agent& a, int16_t& run_type);
void Run_fromCD(Agent& a, const std::string& setup_type, std::string& filePath1, std::string& filepath2,
                const std::string& btn_name, const std::string& Silent_Par, const std::string& find_str,
                const std::string& time_length, const std::string& setup_detect, int16_t dev_type);
void Run_fromWin(Agent& a, const std::string& setup_type, std::string& filePath1, std::string& filepath2,
                 const std::string& btn_name, const std::string& Silent_Par, const std::string& find_str,
                 const std::string& time_length, const std::string& setup_detect, int16_t dev_type);

}  // namespace webagent::runs
