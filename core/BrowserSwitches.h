#pragma once

#include <string>

// The switches every browser of this program starts with, whoever makes the first page: no
// WebTransport in any page, frame or worker, and no WebRTC datagrams. The browser reads them
// once, when its first profile is made, so this runs before that (calling it again changes
// nothing).
void RestrictBrowserNetwork();

// The browser's switch text with the restricting switches merged in: a list the text already
// gives for the same switch keeps its names and gains ours.
std::string WithRestrictingSwitches(const std::string &ASwitches);
