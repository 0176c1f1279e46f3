/*
 * Splits the command line into plain parameters and "-" switches. Obj builds the single instance
 * on first use from the application's arguments after the program name. HasSwitch looks switches
 * up by name.
 */
#include "core/Para.h"

#include "core/Disk.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

TPara &TPara::Obj()
{
    // Initialized once, on the first call; an Obj call made before the application object exists
    // keeps an empty command line unless Assign refills it.
    static TPara Instance = [] {
        TPara Para;
        std::vector<std::string> Arguments;
        if (QCoreApplication::instance()) {
            const QStringList All = QCoreApplication::arguments();
            for (qsizetype i = 1; i < All.size(); i++)
                Arguments.push_back(All[i].toStdString());
        }
        Para.Assign(Arguments);
        return Para;
    }();
    return Instance;
}

void TPara::Assign(const std::vector<std::string> &AArguments)
{
    FArguments = AArguments;
    FParameters.clear();
    FSwitchs.clear();
    for (const std::string &Argument : AArguments) {
        if (!Argument.empty() && Argument.front() == '-') {
            // "-Port=COM3" is stored as "Port=COM3" and "-debug" as "debug=", so every stored
            // switch has an "=" ending its name.
            std::string Switch = Argument.substr(1);
            if (Switch.find('=') == std::string::npos)
                Switch += "=";
            FSwitchs.push_back(Switch);
        } else {
            FParameters.push_back(Argument);
        }
    }
}

bool HasSwitch(const std::string &AName)
{
    // For "Port=COM3" the name compared is "Port"; for "debug=" it is "debug".
    for (const std::string &Switch : TPara::Obj().Switchs())
        if (SameText(Switch.substr(0, Switch.find('=')), AName))
            return true;
    return false;
}
