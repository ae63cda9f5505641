#pragma once

#include "dsp/HeadphoneCorrection.h"
#include "dsp/Partitioning.h"

#include <atomic>
#include <memory>
#include <vector>

namespace orvalune
{
// The headphone correction on the audio thread, and its hand-over from the threads that make
// corrections. The engine runs it on each step's partition::length samples of both ears as
// soon as they are final (see BinauralConvolver). A published correction replaces the one in
// force with a linear cross-fade over one step, so that switching on, off or to another file
// does not click.
//
// Two pointers cross threads, each exchanged atomically: `incoming` (published, not yet taken
// over), and `retired` (faded out, to be freed by the publishing side). The audio thread takes a
// correction over only when the retired slot is free, so that it never frees anything; a
// correction published while another still waits replaces it.
class HeadphoneEqStage
{
public:
    static constexpr int fadeLength = partition::length;

    HeadphoneEqStage();
    ~HeadphoneEqStage();

    //==== any thread but the audio thread; publishers are serialised by the caller ====
    void publish (std::unique_ptr<HeadphoneCorrection> correction);
    // Frees what the audio thread has retired.
    void releaseRetired();

    //==== audio thread ====
    // partition::length samples of each ear, in place.
    void processStep (float* left, float* right) noexcept;

private:
    // True when a correction came in, to be faded to in this step.
    bool takeOver() noexcept;

    std::atomic<HeadphoneCorrection*> incoming { nullptr };
    std::atomic<HeadphoneCorrection*> retired { nullptr };

    // The audio thread's.
    std::unique_ptr<HeadphoneCorrection> active;
    std::unique_ptr<HeadphoneCorrection> fadingOut; // faded out in an earlier step, until the retired slot is free
    std::vector<float> fadeLeft, fadeRight;         // [fadeLength]
};
} // namespace orvalune
