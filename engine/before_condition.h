#pragma once
// Before-conditions: what must already hold on the machine before an update is offered.
// A record carries its kind (up_before_con), operand (up_before_str) and value
// (up_before_value). Kinds, trimmed and without regard to case:
//   "" or "0"           always holds
//   a && b, a || b      a join: kind and operand are split at the mark, part i of the kind
//                       goes with part i of the operand, the value is shared. && holds when
//                       every part holds, || when one part does.
//   hwkey               a device of the device table matches the operand (operand "" or "0":
//                       holds)
//   verfield            the installed version passes the operand's operator: "*,P" prefix,
//                       "=,a|b" one of, "-,L|H&L2|H2" within a range (operand "" or "0":
//                       holds). Drivers take the driver version of every matching device,
//                       software and Windows updates the registry value named by the first
//                       comma part of up_install_str.
//   anything else       the record's installed test with this kind, operand and value.

#include <pugixml.hpp>

#include <string_view>

namespace engine {

struct Engine;

// The outcome of one evaluation. Error: the kind has more join parts than the operand, or a
// range of the verfield operand lacks its high end; the condition cannot be evaluated.
enum class Before_Result { Holds, Fails, Error };

// Evaluates the before-condition of a record. Sets Before_Condition_Failed when it fails or
// cannot be evaluated.
Before_Result Before_Condition_Eval(Engine& e, const pugi::xml_node& rec);

// The before-condition of the update with that id: read from up_temp.xml (source "1") or
// from up_down.xml (any other source). False when the file or the record is missing (the
// flag is then left alone), when the condition fails and when it cannot be evaluated.
bool Before_Condition_Check(Engine& e, std::string_view list_id, std::string_view source);

// One part of a join: "hwkey" with its operand part, or any other kind part through the
// record type's installed test.
bool Before_Condition_Part(Engine& e, std::string_view list_id, std::string_view type, std::string_view detect,
                           std::string_view kind_part, std::string_view operand_part, std::string_view value);

// The verfield operator test of an installed version (Error: a range without its high end).
Before_Result Verfield_Test(std::string_view operand, std::string_view installed);

}  // namespace engine
