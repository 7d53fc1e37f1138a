#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

/// The window program's command line: --help, --version and an optional file to open.
namespace commandLine {

/// What the command line asks the program to do.
enum class Request { Open, Help, Version, Error };

struct Reading
{
    Request request = Request::Open;
    /// The file to open at start-up; empty for the built-in default.
    QString file;
    /// Why the command line was refused, for Request::Error.
    QString error;
    /// --help-all: the help with Qt's own options, which only Qt can print.
    bool withQtOptions = false;
    QStringList arguments;
};

/// Reads arguments (the program's name first). Needs no application object, so
/// --help and --version can be answered before a display is opened.
Reading read(const QStringList& arguments);

/// Prints the help, the version or the error of reading to the terminal and gives
/// the program's exit status: 0, or 2 for a bad command line. Needs an application
/// object for the program's name in the help.
int answer(const Reading& reading);

/// The usage text that --help prints.
QString helpText();

/// The line that --version prints.
QString versionText();

} // namespace commandLine

#endif // COMMANDLINE_H
