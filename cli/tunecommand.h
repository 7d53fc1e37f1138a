#ifndef TUNECOMMAND_H
#define TUNECOMMAND_H

#include <QStringList>

#include <atomic>
#include <cstdio>

/// Exit statuses of quendary-tune.
namespace tuneExit {
constexpr int done = 0;
constexpr int fileProblem = 1;
constexpr int usage = 2;
constexpr int interrupted = 130;
} // namespace tuneExit

/// Runs quendary-tune on its arguments (without the program name), writing the result to out
/// and messages and progress to err. Setting cancel stops the search. Returns the exit status.
int runTuneCommand(const QStringList& arguments, std::atomic_bool& cancel, std::FILE* out, std::FILE* err);

#endif // TUNECOMMAND_H
