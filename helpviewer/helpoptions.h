// Command line of the help viewer: the manual to open and the bookmark to show.
// Errors in it are silent; the defaults then apply.
#pragma once

#include <QString>

class QLocale;
class QTranslator;

// The manual shipped with the program: help/QD.pdf in the program's folder, wherever
// the program is started from. Needs the application object.
QString defaultManualPath();

struct HelpOptions
{
    QString filename; // a relative name is taken from the working folder
    QString bookmark;
};

// Reads "-f"/"--filename" and "-b"/"--bookmark"; an undeclared option or a missing
// value leaves both defaults (the manual beside the program, no bookmark). The help
// and version options are accepted and print nothing.
HelpOptions parseHelpOptions(int argc, char **argv);

// Loads the viewer's catalogue into `translator` and installs it when `locale` speaks
// Russian, the only language the catalogue holds; under any other language the source
// texts stay. Answers whether it was installed.
bool installHelpCatalogue(QTranslator *translator, const QLocale &locale);
