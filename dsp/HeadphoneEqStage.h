#pragma once

#include "dsp/HeadphoneCorrection.h"

#include <atomic>
#include <memory>
#include <vector>

namespace orvalune
{
// The headphone correction on the audio thread, and its hand-over from the threads that make
// corrections. A published correction replaces the one in force with a linear cross-fade of
// fadeLength samples, so that switching on, off or to another file does not click.
//
// Three pointers cross threads, each exchanged atomically: `incoming` (published, not yet taken
// over), and `retired` (faded out, to be freed by the publishing side). The audio thread takes a
// correction over only when no fade runs and the retired slot is free, so that it never frees
// anything; a correction published while another still waits replaces it.
class HeadphoneEqStage
{
public:
    static constexpr int fadeLength = 512;

    explicit HeadphoneEqStage (int maxBlockSize);
    ~HeadphoneEqStage();

    //==== any thread but the audio thread; publishers are serialised by the caller ====
    void publish (std::unique_ptr<HeadphoneCorrection> correction);
    // Frees what the audio thread has retired.
    void releaseRetired();

    //==== audio thread ====
    // numSamples at most the maxBlockSize given at construction.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    void takeOver() noexcept;

    std::atomic<HeadphoneCorrection*> incoming { nullptr };
    std::atomic<HeadphoneCorrection*> retired { nullptr };

    // The audio thread's.
    std::unique_ptr<HeadphoneCorrection> active;
    std::unique_ptr<HeadphoneCorrection> fadingOut;
    int fadePosition = fadeLength; // fadeLength: no fade runs
    std::vector<float> fadeLeft, fadeRight;
};
} // namespace orvalune
