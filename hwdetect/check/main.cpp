// check.exe: writes the computer's maker and model family into the settings file.

#include "common/App_Path.h"
#include "hwdetect/mod_Check.h"

int main() { return hwdetect::Check_Main(common::App_Path()); }
