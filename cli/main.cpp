// quendary-tune: the window's Make, for scripts and Scala files.

#include "tunecommand.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>

namespace {

std::atomic_bool cancelRequested(false);

extern "C" void requestCancel(int)
{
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

    return runTuneCommand(QCoreApplication::arguments().mid(1), cancelRequested, stdout, stderr);
}
