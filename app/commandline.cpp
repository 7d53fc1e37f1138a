#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace commandLine {
namespace {

/// The status of a usage error, as quendary-tune and most Unix tools use it.
constexpr int usageErrorStatus = 2;

const QString programName = QStringLiteral("quendary");

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Makes irregular musical tunings (temperaments) from a table of weighted intervals."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A scale-space file (.qdy) to open instead of the built-in 12edo; further files are ignored."),
        QStringLiteral("[FILE]"));
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

Reading read(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    Reading reading;
    reading.arguments = arguments;
    if (!parser.parse(arguments)) {
        reading.request = Request::Error;
        reading.error = parser.errorText();
        return reading;
    }
    // Qt's own options (-platform, -style, ...) are taken out by the application
    // object before the window reads its arguments.
    reading.withQtOptions = parser.isSet(QStringLiteral("help-all"));
    if (parser.isSet(QStringLiteral("help")) || reading.withQtOptions)
        reading.request = Request::Help;
    else if (parser.isSet(QStringLiteral("version")))
        reading.request = Request::Version;
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        reading.file = files.constFirst();
    return reading;
}

QString helpText()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

QString versionText()
{
    return QStringLiteral("%1 %2\n").arg(programName, QStringLiteral(QUENDARY_VERSION));
}

int answer(const Reading& reading)
{
    switch (reading.request) {
    case Request::Help:
        if (reading.withQtOptions) {
            // Only Qt knows its options' help; it prints it and ends the program with 0.
            QCommandLineParser parser;
            describe(parser);
            parser.process(reading.arguments);
        }
        print(stdout, helpText());
        return 0;
    case Request::Version:
        print(stdout, versionText());
        return 0;
    case Request::Error:
        print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(programName, reading.error));
        return usageErrorStatus;
    case Request::Open:
        break;
    }
    return 0;
}

} // namespace commandLine
