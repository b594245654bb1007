#include "webagent/Run.h"

namespace webagent::runs {

int16_t Install_Exe(Agent&, int16_t, const std::string&, int16_t) { return 0; }
void Setup_All(Agent&, int16_t&, std::string&, int16_t) {}
void Run(Agent&, std::string&, std::string&, const std::string&, const std::string&) {}
int16_t RunFromNetwork(Agent&, std::string&, std::string&, const std::string&, const std::string&) { return 0; }
void Run1(Agent&, std::string&) {}
void shellexe(Agent&, int16_t&) {}
void Run_fromCD(Agent&, const std::string&, std::string&, std::string&, const std::string&, const std::string&,
                const std::string&, const std::string&, const std::string&, int16_t) {}
void Run_fromWin(Agent&, const std::string&, std::string&, std::string&, const std::string&, const std::string&,
                 const std::string&, const std::string&, const std::string&, int16_t) {}

}  // namespace webagent::runs
