// quendary-tune: the window's Make, for scripts and Scala files.

#include "tunecommand.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>

namespace {

std::atomic_bool cancelRequested(false);
volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void requestCancel(int signal)
{
    receivedSignal = signal;
    cancelRequested = true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendary-tune"));

    struct sigaction action = {};
    action.sa_handler = requestCancel;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const int status = runTuneCommand(QCoreApplication::arguments().mid(1), cancelRequested, stdout, stderr);
    // The shell's status of a program ended by the signal: 128 + its number (130, 143).
    if (status == tuneExit::interrupted && receivedSignal != 0)
        return 128 + receivedSignal;
    return status;
}
