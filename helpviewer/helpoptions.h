// Command line of the help viewer: the manual to open and the bookmark to show.
// Errors in it are silent; the defaults then apply.
#pragma once

#include <QString>

struct HelpOptions
{
    QString filename = QStringLiteral("help/QD.pdf"); // relative to the working folder
    QString bookmark;
};

// Reads "-f"/"--filename" and "-b"/"--bookmark"; an undeclared option or a missing
// value leaves both defaults. The help and version options are accepted and print nothing.
HelpOptions parseHelpOptions(int argc, char **argv);
