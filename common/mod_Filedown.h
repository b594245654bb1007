#pragma once
// The HTTP status test of the server test: a GET through the calling form's transfer
// control, counted as passed when the answer's status is 200.

#include <string>
#include <string_view>

#include "common/modinternet.h"
#include "platform/net.h"

namespace common {

// HTTP statuses the system tests for, as they stand in the status line.
inline constexpr std::string_view kHttpOk = "200";
inline constexpr std::string_view kHttpPartialContent = "206";

// The status of an answer: characters 10 to 12 of its whole header block, the three digits
// of an "HTTP/1.x nnn" status line; "" for a block too short to hold one.
std::string http_status_of(std::string_view header_block);

// One poll of a request waiting for its answer: lets messages run, then sleeps ms. On the
// virtual clock it also gives the connection up to ms of real time, so that a slow server
// (a loaded machine) cannot let the clock run far past its answer.
void Request_Poll(plat::InetTransfer& inet, int ms);

// Whether a status is a success (2xx).
bool http_status_success(std::string_view status);

// Clears Http_Status_Ok and Down_End_Flag, runs Http_Get_Start, waits (letting messages
// run, sleeping 10 ms) until Down_End_Flag is set; gives Http_Status_Ok.
bool Http_Status_Check(std::string_view address, plat::InetTransfer& Inet1, Server_State& s, bool& Down_End_Flag);

// Sets the URL, executes a GET and polls (letting messages run, sleeping 1 ms) until the
// control no longer executes; Http_Status_Ok := the status (characters 10 to 12 of the
// header block) is "200". The request is cancelled and Down_End_Flag set in every case.
void Http_Get_Start(std::string_view address, plat::InetTransfer& Inet1, Server_State& s, bool& Down_End_Flag);

}  // namespace common
