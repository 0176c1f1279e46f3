#pragma once

#include <QProcessEnvironment>

#include <cstddef>
#include <string>

// The test executable doubles as the second process of cross-process tests: started again with
// VEMTO_SUPPORT_ROLE set, it plays that role before any test runs and exits.

// A text of ARepeats copies of a piece mixing one- to four-byte characters and a line break.
std::string PatternText(std::size_t ARepeats);

// The environment of a child playing ARole on the shared text AName with ARepeats pieces.
QProcessEnvironment ChildEnvironment(const QString &ARole, const QString &AName = QString(), std::size_t ARepeats = 0);
