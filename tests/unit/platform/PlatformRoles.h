#pragma once

#include <map>
#include <string>

// The test executable doubles as the second process of the platform's tests: started again with
// VEMTO_PLATFORM_ROLE set, it plays that role before any test runs and exits.
//   echo-input   copies its standard input to its standard error, read and written by handle
//   silence      silences standard error, then writes "hidden" there and "kept" to the copy
//   user-id      writes the user id it runs for to its standard error
//   wait-input   reads its standard input to its end
std::map<std::string, std::string> RoleEnvironment(const std::string &ARole);
