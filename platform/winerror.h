#pragma once
// Windows result codes that the platform's services give back (0 is success).

namespace plat {

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_PATH_NOT_FOUND = 3;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_BAD_PATHNAME = 161;
constexpr long ERROR_MORE_DATA = 234;
constexpr long ERROR_NO_MORE_ITEMS = 259;
constexpr long ERROR_CANTWRITE = 1013;
constexpr long ERROR_KEY_DELETED = 1018;

// Devices, the Setup API and the service control manager.
constexpr long ERROR_INVALID_DATA = 13;
constexpr long ERROR_SHARING_VIOLATION = 32;
constexpr long ERROR_INSUFFICIENT_BUFFER = 122;
constexpr long ERROR_BAD_EXE_FORMAT = 193;
constexpr long ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr long ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr long ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr long ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr long ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
constexpr long ERROR_SERVICE_EXISTS = 1073;

}  // namespace plat
