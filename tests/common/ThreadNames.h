#pragma once

#include <string>
#include <vector>

// The names of the threads of this process, as system monitors and debuggers show them.
std::vector<std::string> ThreadNames();
