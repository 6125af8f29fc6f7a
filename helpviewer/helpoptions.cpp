/*
 * Works out the manual's default path, reads the viewer's two options over those defaults, and
 * installs the Russian catalogue when the locale asks for it. The parser gets the program's own
 * arguments, decoded with the local 8-bit encoding, rather than the application object's. A failed
 * parse keeps the defaults for both values, and the help and version options are only recognised
 * by the parser, never acted on.
 */
#include "helpoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

QString defaultManualPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/QD.pdf"));
}

HelpOptions parseHelpOptions(int argc, char **argv)
{
    HelpOptions defaults;
    // The same path is also the filename option's default value below.
    defaults.filename = defaultManualPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("QdHelp", "App show help pdf file"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption({QStringLiteral("f"), QStringLiteral("filename")},
                                        QCoreApplication::translate("QdHelp", "Path to pdf file"),
                                        QCoreApplication::translate("QdHelp", "File path"), defaults.filename));
    parser.addOption(QCommandLineOption({QStringLiteral("b"), QStringLiteral("bookmark")},
                                        QCoreApplication::translate("QdHelp", "Bookmark in pdf file"),
                                        QCoreApplication::translate("QdHelp", "Bookmark"), defaults.bookmark));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    HelpOptions options = defaults;
    if (parser.parse(arguments)) {
        // value() returns the option's default when it was not given, so an unset option yields
        // the manual beside the program or an empty bookmark.
        options.filename = parser.value(QStringLiteral("filename"));
        options.bookmark = parser.value(QStringLiteral("bookmark"));
    }
    return options;
}

bool installHelpCatalogue(QTranslator *translator, const QLocale &locale)
{
    // A catalogue that does not load leaves the source texts.
    return locale.language() == QLocale::Russian && translator->load(QStringLiteral(":/qd_help_res/qdhelp.qm"))
           && QCoreApplication::installTranslator(translator);
}
