#include "tuningjob.h"

#include "scale.h"

namespace {

TuneFunction& tuneFunction()
{
    static TuneFunction function;
    return function;
}

} // namespace

std::vector<long double> runTuningJob(const TuningJobSettings& settings, std::atomic_bool& cancelRequested,
                                      const ProgressFunction& progress, const FineProgressFunction& fineProgress)
{
    try {
        Scale scale(settings.intervals);
        scale.setWeightCutoff(settings.cutoff);
        scale.setUnweighted(settings.unweighted);
        scale.setFineProgress(fineProgress);
        if (const TuneFunction& replaced = tuneFunction())
            return replaced(scale, cancelRequested, progress, fineProgress);
        return scale.tuneScale(cancelRequested, progress);
    } catch (...) {
        // The future would carry the exception into the main thread, where taking
        // the result would rethrow it; a failed search simply yields no tuning.
        return {};
    }
}

void setTuneFunction(TuneFunction function)
{
    tuneFunction() = std::move(function);
}
