#pragma once

#include <QObject>
#include <string>

// Sets the text properties of AOwner's descendants from the language file's section named
// after AOwner's class ("component.Property=text" lines), English.ini's section first, logging
// AOrigin + ".set_language".
void ApplyLanguage(QObject &AOwner, const std::string &AOrigin, const std::string &ALanguage);
