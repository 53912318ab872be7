#pragma once

namespace tervalis::test {

// How far apart a crash sweep's first cuts lie: 1 (every place) unless
// TERVALIS_CUT_STRIDE asks a slow build (the sanitizers) for every n-th.
int cutStride();

// The places a crash sweep cuts a run at, one run after another. With a stride
// of 1 that is every place in turn, and the first place past the run's end;
// with a larger one, every stride-th place from the first on, then the run's
// last place, found by halving the gap between the last place cut and the
// first past the end.
class CutSweep {
  public:
    explicit CutSweep(int stride = cutStride()) : stride_(stride) {}
    // The place to cut the next run at; 0 once the sweep is over.
    int next() const { return next_; }
    // What the run cut at next() did: it was cut there, or it ran to its end.
    void cutShort();
    void ranToTheEnd();
    // How many places the run has where it can be cut, once the sweep is over.
    int places() const { return lastCut_; }

  private:
    void step();

    int stride_;
    int next_ = 1;
    int lastCut_ = 0;
    // The first place found past the run's end; 0 while none is.
    int pastTheEnd_ = 0;
};

}  // namespace tervalis::test
