// The benchmark's count of heap allocations: malloc, calloc and realloc are
// replaced for the whole process (operator new reaches malloc too) and
// counted on one thread while counting is on, each put down to whoever
// called. Linked into vantrel-bench alone.
#pragma once

enum AllocationCaller : int {
    callerShow,  // the show's own code, or operator new on its behalf
    callerGl,    // the GL (Mesa, LLVM)
    callerOther, // another library (X, SDL, FFmpeg), or code loaded later
    callerCount
};

struct AllocationCounts {
    long byCaller[callerCount];
};

// Notes where each loaded object's code lies, to tell the callers apart; call
// it once the GL driver is loaded.
void mapAllocationCallers();
// From zero, on the calling thread.
void startCountingAllocations();
// The allocations since the start.
AllocationCounts stopCountingAllocations();
